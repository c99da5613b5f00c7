#include "reply_budget.h"

#include <utility>

namespace standin {
namespace {

std::string busy_text(std::size_t bytes, const char *whose)
{
    return "The server is busy: replies of " + std::to_string(bytes / (1024 * 1024)) + " MB are waiting for " + whose
           + " clients. Try again in a moment.";
}

} // namespace

void t_reply_budget::set_total_bytes(std::size_t bytes)
{
    std::lock_guard lock(m_mutex);
    m_total = bytes;
}

std::size_t t_reply_budget::total_bytes() const
{
    std::lock_guard lock(m_mutex);
    return m_total;
}

std::size_t t_reply_budget::held_bytes() const
{
    std::lock_guard lock(m_mutex);
    return m_held;
}

std::size_t t_reply_budget::held_by(const std::string &party) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_held_by.find(party);
    return found == m_held_by.end() ? 0 : found->second;
}

std::string t_reply_budget::refusal() const
{
    return busy_text(total_bytes(), "their");
}

std::string t_reply_budget::share_refusal() const
{
    return busy_text(share_bytes(), "your");
}

t_reply_budget::t_taken t_reply_budget::take(const std::string &party, std::size_t bytes, bool new_reply)
{
    std::lock_guard lock(m_mutex);
    if (bytes > m_total || m_held > m_total - bytes)
        return t_taken::over_budget;
    const auto found = m_held_by.find(party);
    if (new_reply && found != m_held_by.end() && found->second >= m_total / shares)
        return t_taken::over_share;
    m_held_by[party] += bytes;
    m_held += bytes;
    return t_taken::yes;
}

void t_reply_budget::give_back(const std::string &party, std::size_t bytes)
{
    std::lock_guard lock(m_mutex);
    m_held -= bytes;
    const auto found = m_held_by.find(party);
    if ((found->second -= bytes) == 0)
        m_held_by.erase(found);
}

t_reply_share::t_reply_share(t_reply_share &&other) noexcept
    : m_budget(std::exchange(other.m_budget, nullptr))
    , m_find_party(std::move(other.m_find_party))
    , m_party(std::move(other.m_party))
    , m_party_known(std::exchange(other.m_party_known, false))
    , m_held(std::exchange(other.m_held, 0))
    , m_refusal(std::move(other.m_refusal))
{
}

t_reply_share &t_reply_share::operator=(t_reply_share &&other) noexcept
{
    if (this != &other) {
        hold(0);
        m_budget = std::exchange(other.m_budget, nullptr);
        m_find_party = std::move(other.m_find_party);
        m_party = std::move(other.m_party);
        m_party_known = std::exchange(other.m_party_known, false);
        m_held = std::exchange(other.m_held, 0);
        m_refusal = std::move(other.m_refusal);
    }
    return *this;
}

bool t_reply_share::hold(std::size_t bytes)
{
    if (!m_budget)
        return true;
    const std::size_t counted = bytes <= uncounted_reply_bytes ? 0 : bytes;
    if (counted > m_held) {
        if (!m_party_known) {
            m_party = m_find_party ? m_find_party() : std::string();
            m_party_known = true;
        }
        switch (m_budget->take(m_party, counted - m_held, m_held == 0)) {
        case t_reply_budget::t_taken::yes:
            break;
        case t_reply_budget::t_taken::over_budget:
            m_refusal = m_budget->refusal();
            return false;
        case t_reply_budget::t_taken::over_share:
            m_refusal = m_budget->share_refusal();
            return false;
        }
    }
    if (counted < m_held)
        m_budget->give_back(m_party, m_held - counted);
    m_held = counted;
    return true;
}

} // namespace standin
