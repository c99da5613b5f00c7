#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>

namespace standin {

// What the requests being read and decoded may take together, every connection's, logged in
// or not: a request of more than a few kilobytes takes room for its bytes and for a tree a
// little larger before its body is read, and waits for that room while the budget is taken;
// its tree may take more as it is decoded while the budget has room. A request holds its room
// until its call is answered. So however many large requests come at once, they cost the
// server no more than the budget (and what goes uncounted, below: some 20 MB with every
// connection taken).
class t_request_budget
{
public:
    using t_clock = std::chrono::steady_clock;

    explicit t_request_budget(std::size_t total_bytes) : m_total(total_bytes) {}
    t_request_budget(const t_request_budget &) = delete;
    t_request_budget &operator=(const t_request_budget &) = delete;

    void set_total_bytes(std::size_t bytes);
    std::size_t total_bytes() const;
    std::size_t held_bytes() const;
    // The most the requests' holds have held together since the server started.
    std::size_t peak_bytes() const;

    // Ends every wait for room, now and to come: the server stops.
    void stop_waits();

    // What a request is answered with when no room was to be had for it.
    std::string refusal() const;

private:
    friend class t_request_hold;
    bool take(std::size_t bytes, t_clock::time_point until);
    void give_back(std::size_t bytes);

    mutable std::mutex m_mutex;
    std::condition_variable m_given_back;
    std::size_t m_total;
    std::size_t m_held = 0;
    std::size_t m_peak = 0;
    bool m_stopped = false;
};

inline constexpr std::size_t default_request_budget_bytes = 160 * 1024 * 1024;

// A request of at most this size takes nothing of the budget for its bytes, and its tree
// counts only beyond the second figure, so that short calls (a login, a ping) are not held up
// by long ones. A longer request takes room for its bytes and for a tree of their size and
// the second figure more (the tree's records besides the bytes they hold) before it is read.
inline constexpr std::size_t uncounted_request_bytes = 64 * 1024;
inline constexpr std::size_t uncounted_tree_bytes = 256 * 1024;

// One request's hold on the budget, given back when the hold goes. A hold without a budget
// holds anything.
class t_request_hold
{
public:
    t_request_hold() = default;
    explicit t_request_hold(t_request_budget &budget) : m_budget(&budget) {}
    ~t_request_hold() { release(); }
    t_request_hold(const t_request_hold &) = delete;
    t_request_hold &operator=(const t_request_hold &) = delete;

    // Room for a request of that many bytes and a tree as large, waited for until `until`;
    // false when there was none by then, the request is larger than the whole budget could
    // take, or the server stops.
    bool hold_request(std::size_t message_bytes, t_request_budget::t_clock::time_point until);
    // Room for a tree of that many bytes in all, taken at once when the budget has it; false,
    // and refused() from then on, when it has not.
    bool hold_tree(std::size_t tree_bytes);
    bool refused() const { return m_refused; }
    std::string refusal() const { return m_budget ? m_budget->refusal() : std::string(); }
    void release();

private:
    t_request_budget *m_budget = nullptr;
    std::size_t m_held = 0;
    std::size_t m_tree_room = uncounted_tree_bytes;
    bool m_refused = false;
};

} // namespace standin
