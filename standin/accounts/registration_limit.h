#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <mutex>

namespace standin {

// The part of a client address that names one client: an IPv6 address's /64 network (one
// host or site is given a whole /64), an IPv4 address as it is, also when it comes as an
// IPv4-mapped IPv6 address. Text that is no address stays as it is.
QString registering_client(const QString &address);

// How many registrations each client (see registering_client) may make within a minute.
// Thread-safe.
class t_registration_limit
{
public:
    using t_clock = std::chrono::steady_clock;

    explicit t_registration_limit(int per_minute) : m_per_minute(per_minute) {}

    // True, and counted, when the address's client has registered fewer than the limit in the
    // last minute; false when it must wait.
    bool take(const QString &address, t_clock::time_point now = t_clock::now());

private:
    int m_per_minute;
    std::mutex m_mutex;
    QHash<QString, QList<t_clock::time_point>> m_recent; // per client, oldest first
};

} // namespace standin
