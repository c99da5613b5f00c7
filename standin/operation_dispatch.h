#pragma once

#include "request_check.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace standin {

// What an operation answers: either a fault, or the values of the reply's operation scope
// ("result" first, then the var and out parameters).
struct t_reply
{
    bool is_fault = false;
    std::string fault_code;
    std::string fault_string;
    bool has_fault_string = true;
    std::vector<t_wire_node> values;

    static t_reply fault(std::string code, std::string text);

    // The value node of that name, or null.
    t_wire_node *value(std::string_view name);
};

using t_operation_handler = std::function<t_reply(const t_call &)>;

// The answer of an operation without a handler of its own: var parameters echoed as they
// came (a list the request left out stays out), out parameters and the result filled in by
// make_value (a boolean result is true, a text result and out texts hold their own names).
t_reply echo_reply(const t_call &call);

// The reply message for an operation, and a fault message. The reply's values move into the
// message's tree, so that a long reply is not held twice while it is encoded.
std::string reply_message(const t_operation_def &operation, t_reply reply);
std::string fault_message(const std::string &code, const std::string &text, bool with_fault_string = true);

// The operation table of the server: one handler per operation, the echo until a real one is
// set. Handlers run on connection threads; a handler that throws answers with a fault.
class t_operation_dispatcher
{
public:
    // False for a name that is not an operation of the service.
    bool set_handler(const std::string &operation, t_operation_handler handler);
    // The operation's handler as it stands (the echo when none is set), so that a test can put
    // one of its own in front of it.
    t_operation_handler handler(const std::string &operation) const;
    t_reply dispatch(const t_call &call) const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, t_operation_handler, std::less<>> m_handlers;
};

} // namespace standin
