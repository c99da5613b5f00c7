/*
 * Limits registrations per client. registering_client reduces an address to the key that is
 * counted. take holds each client's registration times under a mutex, keeps only those within the
 * last minute, and refuses a call once that count reaches the limit.
 */
#include "registration_limit.h"

#include <QHostAddress>

#include <algorithm>
#include <iterator>

namespace standin {

QString registering_client(const QString &address)
{
    QHostAddress host(address);
    if (host.isNull())
        return address;
    bool is_ipv4 = false;
    const quint32 ipv4 = host.toIPv4Address(&is_ipv4);
    // IPv4-mapped IPv6 addresses also convert here, so they share the key of their plain IPv4
    // form.
    if (is_ipv4)
        return QHostAddress(ipv4).toString();
    Q_IPV6ADDR bytes = host.toIPv6Address();
    // Zeroes the last 8 of the 16 bytes, so every address within one /64 network yields the same
    // key.
    std::fill(std::begin(bytes.c) + 8, std::end(bytes.c), quint8(0));
    return QHostAddress(bytes).toString() + QStringLiteral("/64");
}

bool t_registration_limit::take(const QString &address, t_clock::time_point now)
{
    const QString client = registering_client(address);
    const t_clock::time_point window_start = now - std::chrono::minutes(1);
    std::lock_guard lock(m_mutex);
    // Addresses whose registrations have all left the window are forgotten, so the table
    // holds no more than the last minute's.
    for (auto it = m_recent.begin(); it != m_recent.end();) {
        // A time exactly one minute old is dropped, so the window is open at its start.
        while (!it->isEmpty() && it->first() <= window_start)
            it->removeFirst();
        it = it->isEmpty() ? m_recent.erase(it) : std::next(it);
    }
    QList<t_clock::time_point> &recent = m_recent[client];
    // With a limit of 3 and three times in the window, the fourth call is refused and not
    // recorded, so waiting frees a place.
    if (recent.size() >= m_per_minute) {
        // operator[] has just inserted an empty list; when the limit is 0 or less that list is
        // removed again, so refused clients leave no entry.
        if (recent.isEmpty())
            m_recent.remove(client);
        return false;
    }
    recent.append(now);
    return true;
}

} // namespace standin
