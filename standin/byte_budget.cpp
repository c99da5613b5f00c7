/*
 * Shares a fixed total of bytes among named parties, with waits for room. t_byte_budget keeps the
 * total held, the amount held per party and the peak under one mutex. take grants at once, or
 * waits on a condition variable until room appears, the deadline passes, waits are stopped or the
 * holder gives up; give_back wakes those waiting. A party already holding its share (total /
 * shares) cannot open another hold even when the bytes fit. t_budget_hold is a movable handle that
 * grows or shrinks one holder's amount and asks for the party name once.
 */
#include "byte_budget.h"

#include <algorithm>
#include <utility>

namespace standin {
namespace {

// How often a hold that waits for room asks whether its holder has given up.
constexpr std::chrono::seconds given_up_look = std::chrono::seconds(1);

} // namespace

void t_byte_budget::set_total_bytes(std::size_t bytes)
{
    {
        std::lock_guard lock(m_mutex);
        m_total = bytes;
    }
    // Waiters are woken so a raised total lets them recheck; lowering the total takes nothing back
    // from current holds.
    m_given_back.notify_all();
}

std::size_t t_byte_budget::total_bytes() const
{
    std::lock_guard lock(m_mutex);
    return m_total;
}

std::size_t t_byte_budget::held_bytes() const
{
    std::lock_guard lock(m_mutex);
    return m_held;
}

std::size_t t_byte_budget::held_by(const std::string &party) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_held_by.find(party);
    return found == m_held_by.end() ? 0 : found->second;
}

std::size_t t_byte_budget::peak_bytes() const
{
    std::lock_guard lock(m_mutex);
    return m_peak;
}

int t_byte_budget::waiting() const
{
    std::lock_guard lock(m_mutex);
    return m_waiting;
}

void t_byte_budget::stop_waits()
{
    {
        std::lock_guard lock(m_mutex);
        // Stays set, so later takes that find no room fail at once instead of waiting.
        m_stopped = true;
    }
    m_given_back.notify_all();
}

bool t_byte_budget::over_share(const std::string &party) const
{
    // Called with the lock held. If total were 1000 and shares 4, a party holding 250 or more is
    // at its share.
    const auto found = m_held_by.find(party);
    return found != m_held_by.end() && found->second >= m_total / shares;
}

t_byte_budget::t_taken t_byte_budget::take(const std::string &party, std::size_t bytes, bool new_hold,
                                           t_clock::time_point until, const t_given_up &given_up)
{
    std::unique_lock lock(m_mutex);
    // The share limit applies only to a new hold; growing an existing hold needs just enough free
    // room.
    const auto has_room = [&] { return fits(bytes) && !(new_hold && over_share(party)); };
    // More than the whole budget never finds room: it is not kept waiting for it.
    if (bytes > m_total)
        return t_taken::over_budget;
    if (!has_room()) {
        ++m_waiting;
        // The loop ends at the deadline or after a stop.
        for (t_clock::time_point now = t_clock::now(); !m_stopped && now < until; now = t_clock::now()) {
            // With a given-up callback, the wait is cut into slices of at most one second so the
            // callback can be asked in between.
            const t_clock::time_point look = given_up ? std::min(until, now + given_up_look) : until;
            // True means room appeared or waits were stopped; false means this slice ran out.
            if (m_given_back.wait_until(lock, look, [&] { return m_stopped || has_room(); }))
                break;
            // The callback runs without the lock, so it never holds up give_back or other takes.
            lock.unlock();
            const bool gone = given_up && given_up();
            lock.lock();
            if (gone)
                break;
        }
        --m_waiting;
        // A stop, deadline or give-up ends here when there is still no room: if the bytes would
        // fit, the party's share is what blocked it, otherwise free room is.
        if (!has_room())
            return fits(bytes) ? t_taken::over_share : t_taken::over_budget;
    }
    // The entry is created on a party's first grant.
    m_held_by[party] += bytes;
    m_held += bytes;
    m_peak = std::max(m_peak, m_held);
    return t_taken::yes;
}

void t_byte_budget::give_back(const std::string &party, std::size_t bytes)
{
    {
        std::lock_guard lock(m_mutex);
        m_held -= bytes;
        const auto found = m_held_by.find(party);
        // An entry that reaches zero is erased, so held_by then answers 0 and over_share false.
        if ((found->second -= bytes) == 0)
            m_held_by.erase(found);
    }
    m_given_back.notify_all();
}

// The source is left with no budget and nothing held, so its later holds do nothing.
t_budget_hold::t_budget_hold(t_budget_hold &&other) noexcept
    : m_budget(std::exchange(other.m_budget, nullptr))
    , m_find_party(std::move(other.m_find_party))
    , m_party(std::move(other.m_party))
    , m_party_known(std::exchange(other.m_party_known, false))
    , m_held(std::exchange(other.m_held, 0))
{
}

t_budget_hold &t_budget_hold::operator=(t_budget_hold &&other) noexcept
{
    if (this != &other) {
        // Gives back whatever this handle held before it takes over the other's hold.
        hold(0);
        m_budget = std::exchange(other.m_budget, nullptr);
        m_find_party = std::move(other.m_find_party);
        m_party = std::move(other.m_party);
        m_party_known = std::exchange(other.m_party_known, false);
        m_held = std::exchange(other.m_held, 0);
    }
    return *this;
}

t_byte_budget::t_taken t_budget_hold::hold(std::size_t bytes, t_clock::time_point until,
                                           const t_byte_budget::t_given_up &given_up)
{
    // Without a budget, every amount is granted and nothing is counted.
    if (!m_budget)
        return t_byte_budget::t_taken::yes;
    if (bytes > m_held) {
        if (!m_party_known) {
            // Asked only once, on the first growth; with no finder the party is the empty name.
            m_party = m_find_party ? m_find_party() : std::string();
            m_party_known = true;
        }
        // Only the difference is taken, and it counts as a new hold only when nothing is held yet:
        // holding 100 and asking for 300 takes 200 as growth.
        const t_byte_budget::t_taken taken = m_budget->take(m_party, bytes - m_held, m_held == 0, until, given_up);
        // On failure m_held is unchanged, so the handle keeps what it already had.
        if (taken != t_byte_budget::t_taken::yes)
            return taken;
    } else if (bytes < m_held) {
        // Shrinking returns the difference at once, and hold(0) returns everything.
        m_budget->give_back(m_party, m_held - bytes);
    }
    m_held = bytes;
    return t_byte_budget::t_taken::yes;
}

} // namespace standin
