#pragma once

#include "fault_plan.h"
#include "operation_dispatch.h"
#include "reply_budget.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace standin {

// The answer to one request, before the transport frames it.
struct t_processed_request
{
    std::string operation;          // empty when the request named no known operation
    std::string reply;              // the reply message
    std::optional<t_fault> fault;   // what the transport should do instead of a plain answer
    t_reply_share share;            // the reply's bytes held of the reply budget until it is sent
};

// Everything between the bytes of a request and the bytes of its reply, without sockets:
// decoding, the shape check, counting, the fault plan and the operation dispatch. Shared by
// every connection thread.
class t_request_processor
{
public:
    // transport_violations are what the transport found wrong around the message (frame
    // header, HTTP path); a request with any violation is answered with a fault. The peer
    // address reaches the handler in its t_call.
    t_processed_request process(std::string_view message, std::vector<std::string> transport_violations = {},
                                const std::string &peer_address = {});

    // Decoding a request may build a tree of at most this many times the request's size
    // (see decode_budget_bytes); a request over it is answered with a fault.
    void set_decode_budget_factor(int factor) { m_decode_budget_factor = factor; }
    // The replies processed and not yet sent may hold this much together; a call whose reply
    // would pass it is answered with a fault that says so (a listing that asks before it is
    // built, with its session's error).
    t_reply_budget &reply_budget() { return m_reply_budget; }

    // For failures that end a connection before a message could be processed.
    void record_violation(std::string text);

    t_operation_dispatcher &dispatcher() { return m_dispatcher; }
    t_fault_plan &faults() { return m_faults; }

    int request_count(const std::string &operation) const;
    int total_request_count() const;
    std::vector<std::string> violations() const;
    void reset_records();

private:
    void record(const std::string &operation, std::vector<std::string> violations);

    t_operation_dispatcher m_dispatcher;
    t_fault_plan m_faults;
    int m_decode_budget_factor = default_decode_budget_factor;
    t_reply_budget m_reply_budget{default_reply_budget_bytes};
    mutable std::mutex m_mutex;
    std::map<std::string, int> m_counts;
    int m_total = 0;
    std::vector<std::string> m_violations;
};

} // namespace standin
