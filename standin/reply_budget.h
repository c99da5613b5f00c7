#pragma once

#include "byte_budget.h"

#include <cstddef>
#include <string>

namespace standin {

// The replies of every connection share a byte budget while they wait for their clients: a
// reply holds its bytes from when it is built (a long listing from just before, by its own
// reckoning) until its client has taken the last of them or the connection ends. A call whose
// reply would pass the budget is refused with a short answer instead, so that clients that do
// not read cannot make the server grow. Each reply belongs to a party: the member whose
// session the call carries, or before a login the client's address; one party's replies hold
// at most a share of the budget (see t_byte_budget), so that one member's clients that do not
// read leave the rest to the others. A reply never waits for room.
inline constexpr std::size_t default_reply_budget_bytes = 256 * 1024 * 1024;

// A reply of at most this size is not counted: with every connection holding one they stay
// below a few megabytes, and a server whose budget is taken still answers short calls (a
// login, a refusal).
inline constexpr std::size_t uncounted_reply_bytes = 64 * 1024;

// One reply's hold on the reply budget, given back when the share goes. A share without a
// budget holds anything.
class t_reply_share
{
public:
    using t_party = t_budget_hold::t_party;

    t_reply_share() = default;
    t_reply_share(t_byte_budget &budget, t_party party) : m_hold(budget, std::move(party)) {}

    // Holds `bytes` in all instead of what the share held before; false, holding what it held,
    // when the budget or the party's share cannot take the difference.
    bool hold(std::size_t bytes);
    std::size_t held_bytes() const { return m_hold.held_bytes(); }
    // Why the last hold was refused.
    const std::string &refusal() const { return m_refusal; }

private:
    t_budget_hold m_hold;
    std::string m_refusal;
};

} // namespace standin
