#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace standin {

// Bytes the server's connections may hold together, each for one party (a member, a client
// address). A party whose holds reach its share of the total (a quarter) gets no new hold
// until some of them go, so that one party cannot take what the others need; below its share
// it may take one more, however large, while the total has room for it. A hold that holds
// bytes already may grow past its party's share. A hold may wait for room until a time it
// names: every byte given back, and the end of the waits, wakes it to look again; and every
// second it asks whether its holder has given up meanwhile.
class t_byte_budget
{
public:
    using t_clock = std::chrono::steady_clock;
    using t_given_up = std::function<bool()>;
    static constexpr std::size_t shares = 4;

    // Whether a hold got the bytes it asked for; when not, what stood in the way.
    enum class t_taken { yes, over_budget, over_share };

    explicit t_byte_budget(std::size_t total_bytes) : m_total(total_bytes) {}
    t_byte_budget(const t_byte_budget &) = delete;
    t_byte_budget &operator=(const t_byte_budget &) = delete;

    void set_total_bytes(std::size_t bytes);
    std::size_t total_bytes() const;
    std::size_t share_bytes() const { return total_bytes() / shares; }
    std::size_t held_bytes() const;
    // What the holds of that party hold.
    std::size_t held_by(const std::string &party) const;
    // The most the holds have held together since the budget was made.
    std::size_t peak_bytes() const;
    // The holds waiting for room now.
    int waiting() const;

    // Ends every wait for room, now and to come, as if its time were up: the server stops.
    void stop_waits();

private:
    friend class t_budget_hold;
    // A new hold (one of the party's that holds nothing yet) is kept to the party's share.
    t_taken take(const std::string &party, std::size_t bytes, bool new_hold, t_clock::time_point until,
                 const t_given_up &given_up);
    void give_back(const std::string &party, std::size_t bytes);
    // Called with m_mutex held.
    bool fits(std::size_t bytes) const { return bytes <= m_total && m_held <= m_total - bytes; }
    bool over_share(const std::string &party) const;

    mutable std::mutex m_mutex;
    std::condition_variable m_given_back;
    std::size_t m_total;
    std::size_t m_held = 0;
    std::size_t m_peak = 0;
    int m_waiting = 0;
    bool m_stopped = false;
    std::map<std::string, std::size_t, std::less<>> m_held_by;
};

// One holder's bytes of a budget, given back when the hold goes. A hold without a budget
// holds anything. Its party is asked for when it first holds bytes, so that a holder that
// never does costs no look-up.
class t_budget_hold
{
public:
    using t_clock = t_byte_budget::t_clock;
    using t_party = std::function<std::string()>;

    t_budget_hold() = default;
    t_budget_hold(t_byte_budget &budget, t_party party) : m_budget(&budget), m_find_party(std::move(party)) {}
    ~t_budget_hold() { hold(0); }
    t_budget_hold(t_budget_hold &&other) noexcept;
    t_budget_hold &operator=(t_budget_hold &&other) noexcept;

    // The budget the bytes are held of; null for a hold without one.
    const t_byte_budget *budget() const { return m_budget; }
    std::size_t held_bytes() const { return m_held; }

    // Holds `bytes` in all instead of what it held before, waiting until `until` (by default
    // not at all) for the room the difference needs, or until the holder has given up; when
    // it answers other than yes it holds what it held.
    t_byte_budget::t_taken hold(std::size_t bytes, t_clock::time_point until = t_clock::time_point::min(),
                                const t_byte_budget::t_given_up &given_up = {});

private:
    t_byte_budget *m_budget = nullptr;
    t_party m_find_party;
    std::string m_party;
    bool m_party_known = false;
    std::size_t m_held = 0;
};

} // namespace standin
