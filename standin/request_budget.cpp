/*
 * Keeps one request's room in the shared request budget. hold_request gives back any earlier room,
 * then waits once for the message's bytes plus a tree allowance. hold_tree grows that allowance in
 * steps while the message is decoded. m_taken keeps the budget's last answer, so refused() and
 * refusal() report it until release() sets it back to yes.
 */
#include "request_budget.h"

#include <algorithm>

namespace standin {
namespace {

constexpr std::size_t tree_step_bytes = 1024 * 1024;

} // namespace

t_request_hold::t_request_hold(t_byte_budget &budget, const std::string &peer_address)
    : m_hold(budget, [party = party_of(peer_address)] { return party; })
{
}

bool t_request_hold::hold_request(std::size_t message_bytes, t_clock::time_point until,
                                  const t_byte_budget::t_given_up &given_up)
{
    release();
    // A small message takes nothing, and its tree keeps the uncounted allowance that release()
    // just set.
    if (message_bytes <= uncounted_request_bytes)
        return true;
    // A 100 KB message gets 100 + 256 = 356 KB of tree room, so 456 KB is held in all.
    const std::size_t tree_room = message_bytes + uncounted_tree_bytes;
    m_taken = m_hold.hold(message_bytes + tree_room, until, given_up);
    if (refused())
        return false;
    m_tree_room = tree_room;
    return true;
}

bool t_request_hold::hold_tree(std::size_t tree_bytes)
{
    if (tree_bytes <= m_tree_room)
        return true;
    if (refused())
        return false;
    // In steps, so that a growing tree does not come back for every node.
    const std::size_t more = std::max(tree_bytes - m_tree_room, tree_step_bytes);
    m_taken = m_hold.hold(m_hold.held_bytes() + more);
    if (refused())
        return false;
    m_tree_room += more;
    return true;
}

std::string t_request_hold::refusal() const
{
    const bool over_share = m_taken == t_byte_budget::t_taken::over_share;
    const std::size_t bytes = over_share ? m_hold.budget()->share_bytes() : m_hold.budget()->total_bytes();
    return "The server is busy: requests of " + std::to_string(bytes / (1024 * 1024)) + " MB "
           + (over_share ? "from your address " : "") + "are being read. Try again in a moment.";
}

void t_request_hold::release()
{
    // Holding zero bytes gives back all the room this hold had taken.
    m_hold.hold(0);
    m_tree_room = uncounted_tree_bytes;
    m_taken = t_byte_budget::t_taken::yes;
}

} // namespace standin
