#pragma once

#include "fault_plan.h"
#include "operation_dispatch.h"
#include "reply_budget.h"
#include "request_budget.h"

#include <functional>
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
    // address reaches the handler in its t_call. The message's tree is decoded within the
    // request's hold on the request budget, when it has one; a tree it cannot make room for is
    // answered with a fault that says the server is busy.
    t_processed_request process(std::string_view message, std::vector<std::string> transport_violations = {},
                                const std::string &peer_address = {}, t_request_hold *hold = nullptr);

    // Decoding a request may build a tree of at most this many times the request's size
    // (see decode_budget_bytes); a request over it is answered with a fault.
    void set_decode_budget_factor(int factor) { m_decode_budget_factor = factor; }
    // The replies processed and not yet sent may hold this much together; a call whose reply
    // would pass it is answered with a fault that says so (a listing that asks before it is
    // built, with its session's error). See t_reply_share.
    t_byte_budget &reply_budget() { return m_reply_budget; }
    // What the requests being read and decoded may hold together (see t_request_hold).
    t_byte_budget &request_budget() { return m_request_budget; }
    // The key of the member a session id belongs to, empty for none: a reply is counted
    // against the share of the member whose session its call carries, or else of the client's
    // address. Set before the server starts.
    using t_member_finder = std::function<std::string(const std::string &session_id)>;
    void set_member_finder(t_member_finder finder) { m_member_finder = std::move(finder); }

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
    // Who the reply of a call belongs to (see set_member_finder); the member is looked up when
    // the reply first holds bytes that count.
    t_reply_share::t_party party_of(const t_operation_def &operation, const t_wire_node &call,
                                    const std::string &peer_address) const;

    t_operation_dispatcher m_dispatcher;
    t_fault_plan m_faults;
    int m_decode_budget_factor = default_decode_budget_factor;
    t_byte_budget m_reply_budget{default_reply_budget_bytes};
    t_byte_budget m_request_budget{default_request_budget_bytes};
    t_member_finder m_member_finder;
    mutable std::mutex m_mutex;
    std::map<std::string, int> m_counts;
    int m_total = 0;
    std::vector<std::string> m_violations;
};

} // namespace standin
