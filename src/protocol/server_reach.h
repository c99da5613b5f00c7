#pragma once

#include <QString>
#include <QStringList>

// Which server a registered entry reaches: the addresses its host name resolves to and its
// port. Two entries reach the same server when their ports are equal and they name the same
// host or share an address. Every loopback address (127.0.0.0/8, ::1, an IPv4-mapped
// 127.x.y.z) counts as one, since a server on this machine is reached through any of them
// ("127.0.0.1", "localhost", the machine's own name that Debian maps to 127.0.1.1). Whatever
// cannot be shown to be the same server is another one: an entry whose name did not resolve
// is the same only as entries of its name.
class t_server_reach
{
public:
    t_server_reach() = default; // reaches nothing: the same server as no other
    // `addresses` as the system gives them, in any text form QHostAddress reads.
    t_server_reach(const QString &host, int port, const QStringList &addresses);

    // Resolves the host as a connection to it does (every address family). An address in
    // text needs no lookup; a name is looked up on a thread of its own, and one that has not
    // resolved after `wait_ms` is known by its name alone (the lookup ends by itself).
    static t_server_reach resolve(const QString &host, int port, int wait_ms);

    bool is_same_server(const t_server_reach &other) const;

    // The addresses, each in one form: IPv4 dotted, IPv6 compressed, "loopback" for them all.
    const QStringList &addresses() const { return m_addresses; }

private:
    QString m_host; // case folded, without a trailing dot
    int m_port = -1;
    QStringList m_addresses;
};
