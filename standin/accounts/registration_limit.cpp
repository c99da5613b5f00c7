#include "registration_limit.h"

namespace standin {

bool t_registration_limit::take(const QString &address, t_clock::time_point now)
{
    const t_clock::time_point window_start = now - std::chrono::minutes(1);
    std::lock_guard lock(m_mutex);
    // Addresses whose registrations have all left the window are forgotten, so the table
    // holds no more than the last minute's.
    for (auto it = m_recent.begin(); it != m_recent.end();) {
        while (!it->isEmpty() && it->first() <= window_start)
            it->removeFirst();
        it = it->isEmpty() ? m_recent.erase(it) : std::next(it);
    }
    QList<t_clock::time_point> &recent = m_recent[address];
    if (recent.size() >= m_per_minute) {
        if (recent.isEmpty())
            m_recent.remove(address);
        return false;
    }
    recent.append(now);
    return true;
}

} // namespace standin
