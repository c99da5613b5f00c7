#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace standin {

// Ways to misbehave on purpose, so that the client's time-out, repeat and failure paths can be
// driven over a real socket.
enum class t_fault_kind {
    delay,            // wait milliseconds, then answer normally
    never_answer,     // keep the connection open without a reply until the client goes
    close_mid_reply,  // send the first half of the reply, then close
    drip,             // send the reply one byte at a time, milliseconds apart
    malformed_reply,  // a reply whose root node has type code 0
    empty_reply,      // a reply of no bytes
    http_error_page,  // an HTML error page (over HTTP with status 404)
    fault_reply,      // a fault with fault_code and, when has_fault_string, fault_string
};

struct t_fault
{
    t_fault_kind kind = t_fault_kind::delay;
    int milliseconds = 0;
    std::string fault_code = "Server";
    std::string fault_string;
    bool has_fault_string = true;

    static t_fault of(t_fault_kind kind, int milliseconds = 0);
    static t_fault fault(std::string code, std::string text, bool has_fault_string = true);
};

// Faults queued per operation; each request of the operation takes the next one.
class t_fault_plan
{
public:
    // times <= 0 keeps the fault for every later request.
    void add(const std::string &operation, t_fault fault, int times = 1);
    void clear();
    std::optional<t_fault> take(const std::string &operation);

private:
    struct t_entry
    {
        t_fault fault;
        int remaining = 0;
    };
    std::mutex m_mutex;
    std::map<std::string, std::vector<t_entry>> m_queues;
};

} // namespace standin
