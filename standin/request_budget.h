#pragma once

#include "byte_budget.h"

#include <cstddef>
#include <string>

namespace standin {

// The requests being read and decoded, every connection's, logged in or not, share a byte
// budget: a request of more than a few kilobytes takes room for its bytes and for a tree a
// little larger before its body is read, and waits for that room while the budget is taken;
// its tree may take more as it is decoded while the budget has room. A request holds its room
// until its call is answered. So however many large requests come at once, they cost the
// server no more than the budget (and what goes uncounted, below: some 20 MB with every
// connection taken). Each request belongs to its client's address, whose requests hold at most
// a share of the budget (see t_byte_budget): one address that sends nothing of the requests it
// announced keeps no other address waiting.
inline constexpr std::size_t default_request_budget_bytes = 160 * 1024 * 1024;

// A request of at most this size takes nothing of the budget for its bytes, and its tree
// counts only beyond the second figure, so that short calls (a login, a ping) are not held up
// by long ones. A longer request takes room for its bytes and for a tree of their size and
// the second figure more (the tree's records besides the bytes they hold) before it is read.
inline constexpr std::size_t uncounted_request_bytes = 64 * 1024;
inline constexpr std::size_t uncounted_tree_bytes = 256 * 1024;

// One request's hold on the request budget, given back when the hold goes.
class t_request_hold
{
public:
    using t_clock = t_byte_budget::t_clock;

    t_request_hold(t_byte_budget &budget, const std::string &peer_address);

    // The party the requests from that client address hold the budget for.
    static std::string party_of(const std::string &peer_address) { return "address " + peer_address; }

    // Room for a request of that many bytes and a tree as large, waited for until `until`;
    // false when there was none by then, the request is larger than the whole budget could
    // take, its client has given it up (as `given_up` tells) or the server stops.
    bool hold_request(std::size_t message_bytes, t_clock::time_point until,
                      const t_byte_budget::t_given_up &given_up = {});
    // Room for a tree of that many bytes in all, taken at once when the budget has it; false,
    // and refused() from then on, when it has not.
    bool hold_tree(std::size_t tree_bytes);
    bool refused() const { return m_taken != t_byte_budget::t_taken::yes; }
    // What the request is answered with when its room was refused.
    std::string refusal() const;
    void release();

private:
    t_budget_hold m_hold;
    std::size_t m_tree_room = uncounted_tree_bytes;
    t_byte_budget::t_taken m_taken = t_byte_budget::t_taken::yes;
};

} // namespace standin
