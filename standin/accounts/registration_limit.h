#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <mutex>

namespace standin {

// How many registrations each client address may make within a minute. Thread-safe.
class t_registration_limit
{
public:
    using t_clock = std::chrono::steady_clock;

    explicit t_registration_limit(int per_minute) : m_per_minute(per_minute) {}

    // True, and counted, when the address has registered fewer than the limit in the last
    // minute; false when it must wait.
    bool take(const QString &address, t_clock::time_point now = t_clock::now());

private:
    int m_per_minute;
    std::mutex m_mutex;
    QHash<QString, QList<t_clock::time_point>> m_recent; // per address, oldest first
};

} // namespace standin
