/*
 * Runs a small TCP server on the loopback address for protocol tests. The constructor binds a
 * listening socket to a port the system picks and starts one thread. That thread accepts the given
 * number of connections in turn, hands each to the handler with its index and closes it once the
 * handler returns. The static helpers read and write on a connection inside a handler, and each
 * wait for data lasts at most peer_wait_ms, so a silent client ends a read instead of hanging the
 * test. The destructor joins the thread before it closes the listener.
 */
#include "loopback_peer.h"

#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Bounds each wait in this file, both for the next connection and for each chunk of data, so a
// test whose client never connects or never sends still ends.
constexpr int peer_wait_ms = 3000;

int listen_loopback(int &port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back below into port.
    address.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    ::listen(fd, 8);
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

bool wait_readable(int fd)
{
    pollfd entry{fd, POLLIN, 0};
    // poll returns 0 on time-out and -1 on error, so both count as not readable.
    return ::poll(&entry, 1, peer_wait_ms) > 0;
}

} // namespace

loopback_peer::loopback_peer(int connections, handler serve)
{
    m_listener = listen_loopback(m_port);
    // The thread captures this, so the object must outlive it, which the destructor's join
    // ensures; serve is moved into the lambda.
    m_thread = std::thread([this, connections, serve = std::move(serve)] {
        for (int i = 0; i < connections; ++i) {
            // A time-out or a failed accept ends the loop early, so join also returns when fewer
            // clients connect than were expected.
            if (!wait_readable(m_listener))
                return;
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                return;
            // The index counts accepted connections from 0, letting one handler answer each
            // connection differently.
            serve(connection, i);
            ::close(connection);
        }
    });
}

loopback_peer::~loopback_peer()
{
    // Joining first keeps the listener open while the thread may still poll or accept on it.
    join();
    ::close(m_listener);
}

void loopback_peer::join()
{
    // The joinable check lets a test call join and the destructor call it again.
    if (m_thread.joinable())
        m_thread.join();
}

QByteArray loopback_peer::read_exact(int connection, int count)
{
    QByteArray out;
    char buffer[4096];
    // Never asks for more than the bytes still missing, so the next message stays in the socket;
    // on time-out or a closed peer it returns what arrived, e.g. 2 of 4 bytes.
    while (out.size() < count && wait_readable(connection)) {
        const ssize_t got = ::recv(connection, buffer, qMin<qsizetype>(sizeof(buffer), count - out.size()), 0);
        if (got <= 0)
            break;
        out.append(buffer, got);
    }
    return out;
}

QByteArray loopback_peer::read_tcp_frame(int connection)
{
    const QByteArray length = read_exact(connection, 4);
    if (length.size() != 4)
        return {};
    // The result keeps the 4-byte big-endian length prefix in front of the body, e.g. a length of
    // 5 gives 9 bytes when all of them arrive.
    return length + read_exact(connection, qFromBigEndian<qint32>(length.constData()));
}

QByteArray loopback_peer::read_http_request(int connection)
{
    QByteArray request;
    char buffer[4096];
    qsizetype head_end = -1;
    qsizetype body_length = 0;
    while (wait_readable(connection)) {
        const ssize_t got = ::recv(connection, buffer, sizeof(buffer), 0);
        if (got <= 0)
            break;
        request.append(buffer, got);
        if (head_end < 0) {
            // The head is parsed once; later chunks only add body bytes until the declared length
            // is in.
            head_end = request.indexOf("\r\n\r\n");
            if (head_end < 0)
                continue;
            const QByteArray head = request.left(head_end).toLower();
            const qsizetype at = head.indexOf("content-length:");
            if (at >= 0)
                body_length = head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
        }
        // head_end + 4 skips the blank line, e.g. head_end 40 and a length of 10 stop at 54 bytes;
        // a peer that sends fewer waits out the time-out.
        if (request.size() >= head_end + 4 + body_length)
            break;
    }
    return request;
}

void loopback_peer::write_all(int connection, const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; a failed or zero send ends the
        // write without reporting it.
        const ssize_t done = ::send(connection, bytes.constData() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (done <= 0)
            return;
        sent += done;
    }
}

QByteArray loopback_peer::tcp_reply(const QByteArray &message)
{
    char length[4];
    // Writes the same 4-byte big-endian length prefix that read_tcp_frame reads back.
    qToBigEndian<qint32>(static_cast<qint32>(message.size()), length);
    return QByteArray(length, 4) + message;
}

int closed_loopback_port()
{
    int port = 0;
    // Binding and then closing a listener yields a port the system has just handed out, with
    // nothing left listening on it.
    const int fd = listen_loopback(port);
    ::close(fd);
    return port;
}
