#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace standin {

// What the replies of every connection may take together while they wait for their clients: a
// reply holds its bytes from when it is built (a long listing from just before, by its own
// reckoning) until its client has taken the last of them or the connection ends. A call whose
// reply would pass the budget is refused with a short answer instead, so that clients that do
// not read cannot make the server grow.
class t_reply_budget
{
public:
    explicit t_reply_budget(std::size_t total_bytes) : m_total(total_bytes) {}
    t_reply_budget(const t_reply_budget &) = delete;
    t_reply_budget &operator=(const t_reply_budget &) = delete;

    void set_total_bytes(std::size_t bytes) { m_total = bytes; }
    std::size_t total_bytes() const { return m_total; }
    std::size_t held_bytes() const { return m_held; }

    // What a call is answered with while the budget cannot take its reply.
    std::string refusal() const;

private:
    friend class t_reply_share;
    bool take(std::size_t bytes);
    void give_back(std::size_t bytes) { m_held -= bytes; }

    std::atomic<std::size_t> m_total;
    std::atomic<std::size_t> m_held{0};
};

inline constexpr std::size_t default_reply_budget_bytes = 256 * 1024 * 1024;

// A reply of at most this size is not counted: with every connection holding one they stay
// below a few megabytes, and a server whose budget is taken still answers short calls (a
// login, a refusal).
inline constexpr std::size_t uncounted_reply_bytes = 64 * 1024;

// One reply's hold on the budget, given back when the share goes. A share without a budget
// holds anything.
class t_reply_share
{
public:
    t_reply_share() = default;
    explicit t_reply_share(t_reply_budget &budget) : m_budget(&budget) {}
    ~t_reply_share() { hold(0); }
    t_reply_share(t_reply_share &&other) noexcept;
    t_reply_share &operator=(t_reply_share &&other) noexcept;

    // Holds `bytes` in all instead of what the share held before; false, holding what it held,
    // when the budget cannot take the difference.
    bool hold(std::size_t bytes);
    std::size_t held_bytes() const { return m_held; }
    std::string refusal() const { return m_budget ? m_budget->refusal() : std::string(); }

private:
    t_reply_budget *m_budget = nullptr;
    std::size_t m_held = 0;
};

} // namespace standin
