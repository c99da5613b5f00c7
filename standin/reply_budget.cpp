#include "reply_budget.h"

#include <utility>

namespace standin {

std::string t_reply_budget::refusal() const
{
    return "The server is busy: replies of " + std::to_string(total_bytes() / (1024 * 1024))
           + " MB are waiting for their clients. Try again in a moment.";
}

bool t_reply_budget::take(std::size_t bytes)
{
    std::size_t held = m_held;
    do {
        if (bytes > m_total || held > m_total - bytes)
            return false;
    } while (!m_held.compare_exchange_weak(held, held + bytes));
    return true;
}

t_reply_share::t_reply_share(t_reply_share &&other) noexcept
    : m_budget(std::exchange(other.m_budget, nullptr))
    , m_held(std::exchange(other.m_held, 0))
{
}

t_reply_share &t_reply_share::operator=(t_reply_share &&other) noexcept
{
    if (this != &other) {
        hold(0);
        m_budget = std::exchange(other.m_budget, nullptr);
        m_held = std::exchange(other.m_held, 0);
    }
    return *this;
}

bool t_reply_share::hold(std::size_t bytes)
{
    if (!m_budget)
        return true;
    const std::size_t counted = bytes <= uncounted_reply_bytes ? 0 : bytes;
    if (counted > m_held && !m_budget->take(counted - m_held))
        return false;
    if (counted < m_held)
        m_budget->give_back(m_held - counted);
    m_held = counted;
    return true;
}

} // namespace standin
