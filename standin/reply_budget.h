#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace standin {

// What the replies of every connection may take together while they wait for their clients: a
// reply holds its bytes from when it is built (a long listing from just before, by its own
// reckoning) until its client has taken the last of them or the connection ends. A call whose
// reply would pass the budget is refused with a short answer instead, so that clients that do
// not read cannot make the server grow.
//
// Each reply belongs to a party: the member whose session the call carries, or before a login
// the client's address. A party whose replies hold a share of the budget (a quarter) gets no
// further one until some are taken, so that one member's clients that do not read leave the
// rest of the budget to the others; below its share a party may always take one more reply,
// however long, while the budget has room for it.
class t_reply_budget
{
public:
    static constexpr std::size_t shares = 4;

    explicit t_reply_budget(std::size_t total_bytes) : m_total(total_bytes) {}
    t_reply_budget(const t_reply_budget &) = delete;
    t_reply_budget &operator=(const t_reply_budget &) = delete;

    void set_total_bytes(std::size_t bytes);
    std::size_t total_bytes() const;
    std::size_t held_bytes() const;
    // What the replies of that party hold.
    std::size_t held_by(const std::string &party) const;
    std::size_t share_bytes() const { return total_bytes() / shares; }

    // What a call is answered with while the budget cannot take its reply.
    std::string refusal() const;
    // What a call is answered with while its party holds its share.
    std::string share_refusal() const;

private:
    friend class t_reply_share;
    enum class t_taken { yes, over_budget, over_share };
    // A reply that holds bytes already may grow past its party's share; a new one may not.
    t_taken take(const std::string &party, std::size_t bytes, bool new_reply);
    void give_back(const std::string &party, std::size_t bytes);

    mutable std::mutex m_mutex;
    std::size_t m_total;
    std::size_t m_held = 0;
    std::map<std::string, std::size_t, std::less<>> m_held_by;
};

inline constexpr std::size_t default_reply_budget_bytes = 256 * 1024 * 1024;

// A reply of at most this size is not counted: with every connection holding one they stay
// below a few megabytes, and a server whose budget is taken still answers short calls (a
// login, a refusal).
inline constexpr std::size_t uncounted_reply_bytes = 64 * 1024;

// One reply's hold on the budget, given back when the share goes. A share without a budget
// holds anything. Its party is asked for when it first holds bytes that count, so that short
// replies cost no look-up.
class t_reply_share
{
public:
    using t_party = std::function<std::string()>;

    t_reply_share() = default;
    t_reply_share(t_reply_budget &budget, t_party party) : m_budget(&budget), m_find_party(std::move(party)) {}
    ~t_reply_share() { hold(0); }
    t_reply_share(t_reply_share &&other) noexcept;
    t_reply_share &operator=(t_reply_share &&other) noexcept;

    // Holds `bytes` in all instead of what the share held before; false, holding what it held,
    // when the budget or the party's share cannot take the difference.
    bool hold(std::size_t bytes);
    std::size_t held_bytes() const { return m_held; }
    // Why the last hold was refused.
    const std::string &refusal() const { return m_refusal; }

private:
    t_reply_budget *m_budget = nullptr;
    t_party m_find_party;
    std::string m_party;
    bool m_party_known = false;
    std::size_t m_held = 0;
    std::string m_refusal;
};

} // namespace standin
