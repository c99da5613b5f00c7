/*
 * Decides whether two registered entries reach the same server by turning each host into a set of
 * normalized address texts. `resolve` first reads the host as a numeric address. Failing that, it
 * looks the name up on a detached thread and waits at most `wait_ms` for the answer. The
 * constructor folds each raw `getaddrinfo` text through `address_form`, so IPv4-mapped IPv6
 * becomes IPv4 and every loopback becomes one token. `is_same_server` then compares ports first,
 * then hosts, then any shared address.
 */
#include "protocol/server_reach.h"

#include <QHostAddress>

#include <netdb.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

QString loopback_form()
{
    return QStringLiteral("loopback");
}

QString address_form(QHostAddress address)
{
    bool is_ipv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&is_ipv4);
    // `toIPv4Address` also succeeds for plain IPv4, so the protocol check limits the rewrite to
    // IPv4-mapped IPv6.
    if (is_ipv4 && address.protocol() == QAbstractSocket::IPv6Protocol)
        address = QHostAddress(ipv4); // ::ffff:a.b.c.d is a.b.c.d
    return address.isLoopback() ? loopback_form() : address.toString();
}

// The addresses getaddrinfo gives for the host with the hints a connection uses, as text; none
// when it does not resolve.
QStringList look_up(const QByteArray &host, int flags)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    addrinfo *found = nullptr;
    // A nonzero result means the host did not resolve, and the entry will compare by name alone.
    if (::getaddrinfo(host.constData(), nullptr, &hints, &found) != 0)
        return {};
    // From here on `freeaddrinfo` releases the result on every return path.
    const std::unique_ptr<addrinfo, void (*)(addrinfo *)> addresses(found, ::freeaddrinfo);
    QStringList texts;
    for (const addrinfo *entry = addresses.get(); entry; entry = entry->ai_next) {
        const QHostAddress address(entry->ai_addr);
        // Entries of a family `QHostAddress` cannot read come out null and are skipped.
        if (!address.isNull())
            texts.append(address.toString());
    }
    return texts;
}

// A lookup that may outlive the wait for it: the thread keeps it until it has written its
// answer.
struct t_lookup
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    QStringList addresses;
};

QStringList look_up_within(const QByteArray &host, int wait_ms)
{
    // Shared ownership lets the detached thread write its answer after this function has already
    // returned on time-out; the last holder frees it.
    auto lookup = std::make_shared<t_lookup>();
    try {
        std::thread([lookup, host] {
            // Flags 0 let `getaddrinfo` resolve names, unlike the numeric-only first try in
            // `resolve`.
            QStringList addresses = look_up(host, 0);
            {
                const std::lock_guard<std::mutex> lock(lookup->mutex);
                lookup->addresses = std::move(addresses);
                // `done` is set under the lock, so the wait's predicate cannot miss it.
                lookup->done = true;
            }
            lookup->finished.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        return {}; // no thread to be had: known by its name
    }
    std::unique_lock<std::mutex> lock(lookup->mutex);
    // The predicate guards against spurious wake-ups; a time-out gives no addresses, so the entry
    // then matches only by its name.
    if (!lookup->finished.wait_for(lock, std::chrono::milliseconds(wait_ms), [&lookup] { return lookup->done; }))
        return {};
    return lookup->addresses;
}

} // namespace

t_server_reach::t_server_reach(const QString &host, int port, const QStringList &addresses)
    : m_host(host.toCaseFolded())
    , m_port(port)
{
    // Trailing dot dropped after case folding, so "Example.COM." and "example.com" compare equal.
    if (m_host.endsWith(QLatin1Char('.')))
        m_host.chop(1);
    for (const QString &text : addresses) {
        const QHostAddress address(text);
        if (!address.isNull())
            m_addresses.append(address_form(address));
    }
    m_addresses.removeDuplicates();
}

t_server_reach t_server_reach::resolve(const QString &host, int port, int wait_ms)
{
    const QByteArray name = host.toUtf8();
    // `AI_NUMERICHOST` accepts only address text, so a literal such as "::1" resolves with no
    // lookup and no thread.
    QStringList addresses = look_up(name, AI_NUMERICHOST);
    // An empty name skips the lookup and keeps no addresses.
    if (addresses.isEmpty() && !name.isEmpty())
        addresses = look_up_within(name, wait_ms);
    return t_server_reach(host, port, addresses);
}

bool t_server_reach::is_same_server(const t_server_reach &other) const
{
    // A negative port, as in a default-constructed reach, matches nothing, not even itself.
    if (m_port < 0 || m_port != other.m_port)
        return false;
    // An empty host never matches by name, only through a shared address.
    if (!m_host.isEmpty() && m_host == other.m_host)
        return true;
    for (const QString &address : m_addresses) {
        if (other.m_addresses.contains(address))
            return true;
    }
    return false;
}
