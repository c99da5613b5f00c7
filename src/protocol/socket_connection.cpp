/*
 * Implements the deadline-bounded TCP connection. open resolves the host with getaddrinfo and
 * tries each address through connect_address, which makes a non-blocking socket and waits for the
 * connect with wait_for. send_all, read_some and read_exact loop over non-blocking send and recv
 * and fall back to poll when the socket is not ready. All of these take the same absolute
 * deadline, so time spent connecting shortens what is left for reading. Socket failures become
 * ETransportExecption through throw_socket_error, and m_fd is -1 whenever no socket is held.
 */
#include "protocol/socket_connection.h"

#include "protocol/service_errors.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

namespace {

using clock_type = std::chrono::steady_clock;

// Waits until the socket is ready for `events` or the deadline passes; false on time-out.
bool wait_for(int fd, short events, clock_type::time_point deadline)
{
    // Recomputes the remaining time on each pass, so a poll interrupted by a signal resumes with
    // only what is left. Example: with 1500 ms left and an interrupt after 400 ms, the next poll
    // waits about 1100 ms. A passed deadline becomes a 0 ms poll that only checks readiness.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
        const int wait_ms = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, wait_ms);
        if (ready > 0)
            return true;
        if (ready == 0)
            return false;
        if (errno != EINTR)
            throw_socket_error(errno);
    }
}

// Connects one resolved address without blocking past the deadline; answers 0 or an errno.
int connect_address(int &fd_out, const addrinfo &address, clock_type::time_point deadline)
{
    const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                            address.ai_protocol);
    if (fd < 0)
        return errno;
    int error = 0;
    if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        error = errno;
        // EINPROGRESS is the normal answer of a non-blocking connect. The error is preset to
        // ETIMEDOUT so that a wait ending at the deadline reports a time-out; otherwise SO_ERROR
        // supplies the connect's real outcome, which is 0 on success.
        if (error == EINPROGRESS) {
            error = ETIMEDOUT;
            bool ready = false;
            try {
                ready = wait_for(fd, POLLOUT, deadline);
            } catch (...) {
                ::close(fd);
                throw;
            }
            if (ready) {
                socklen_t length = sizeof(error);
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                    error = errno;
            }
        }
    }
    // A failed socket is closed here, and fd_out is written only on success, so the caller's
    // descriptor stays untouched after a failure.
    if (error != 0) {
        ::close(fd);
        return error;
    }
    fd_out = fd;
    return 0;
}

} // namespace

t_exchange_deadline deadline_after(int time_out_ms)
{
    // A zero or negative time-out gives a deadline of now, so any wait that is not ready at once
    // fails.
    return clock_type::now() + std::chrono::milliseconds(time_out_ms > 0 ? time_out_ms : 0);
}

void throw_socket_error(int error_number)
{
    throw ETransportExecption(QStringLiteral("Socket Error # %1\r\n%2.")
                                  .arg(error_number)
                                  .arg(QString::fromLocal8Bit(std::strerror(error_number))));
}

t_socket_connection::~t_socket_connection()
{
    close();
}

void t_socket_connection::close()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
}

void t_socket_connection::open(const QString &host, int port, t_exchange_deadline deadline)
{
    close();
    if (port < 0 || port > 65535)
        throw_socket_error(EINVAL);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const QByteArray host_bytes = host.toUtf8();
    const QByteArray port_bytes = QByteArray::number(port);
    const int resolved = ::getaddrinfo(host_bytes.constData(), port_bytes.constData(), &hints, &found);
    // getaddrinfo reports its own codes, not errno values, so the text comes from gai_strerror
    // instead of throw_socket_error.
    if (resolved != 0) {
        throw ETransportExecption(QStringLiteral("Socket Error # %1\r\n%2.")
                                      .arg(resolved)
                                      .arg(QString::fromLocal8Bit(::gai_strerror(resolved))));
    }
    // The address list is freed on every way out, including exceptions thrown while connecting.
    const std::unique_ptr<addrinfo, void (*)(addrinfo *)> addresses(found, ::freeaddrinfo);
    // Preset so that an empty address list still fails with a defined error.
    int error = EHOSTUNREACH;
    for (const addrinfo *address = addresses.get(); address; address = address->ai_next) {
        error = connect_address(m_fd, *address, deadline);
        // Stops at a time-out because the shared deadline is spent and the next address would fail
        // at once; any other error moves on, and the last address's error is the one thrown.
        if (error == 0 || error == ETIMEDOUT)
            break;
    }
    if (error != 0)
        throw_socket_error(error);
}

void t_socket_connection::send_all(const QByteArray &bytes, t_exchange_deadline deadline)
{
    qint64 sent = 0;
    while (sent < bytes.size()) {
        // A peer that takes the bytes slowly still ends at the deadline.
        if (clock_type::now() >= deadline)
            throw_socket_error(ETIMEDOUT);
        // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising
        // SIGPIPE.
        const ssize_t done = ::send(m_fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent),
                                    MSG_NOSIGNAL);
        if (done > 0) {
            sent += done;
            continue;
        }
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            throw_socket_error(errno);
        // Reached when the socket buffer is full (EAGAIN) or send returned 0; the loop waits until
        // the socket is writable again.
        if (!wait_for(m_fd, POLLOUT, deadline))
            throw_socket_error(ETIMEDOUT);
    }
}

qint64 t_socket_connection::read_some(char *buffer, qint64 max_bytes, t_exchange_deadline deadline)
{
    // A peer that keeps sending, a byte at a time or without end, still ends at the deadline.
    if (clock_type::now() >= deadline)
        throw ETransportExecption(QStringLiteral("Read timed out."));
    for (;;) {
        const ssize_t got = ::recv(m_fd, buffer, static_cast<size_t>(max_bytes), 0);
        // A result of 0 means the peer closed the connection and is handed back as is; read_exact
        // turns it into an error.
        if (got >= 0)
            return got;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            throw_socket_error(errno);
        if (!wait_for(m_fd, POLLIN, deadline))
            throw ETransportExecption(QStringLiteral("Read timed out."));
    }
}

void t_socket_connection::read_exact(QByteArray &out, qint64 count, t_exchange_deadline deadline)
{
    // Grows with the bytes that really come, not with the count the peer announced.
    constexpr qint64 piece = 64 * 1024;
    char buffer[piece];
    while (count > 0) {
        // Reads at most 64 KiB per call. Example: a count of 100000 is read as 65536 bytes and
        // then 34464, or in more pieces if recv returns fewer bytes.
        const qint64 got = read_some(buffer, qMin(piece, count), deadline);
        if (got == 0)
            throw ETransportExecption(QStringLiteral("Connection Closed Gracefully."));
        out.append(buffer, got);
        count -= got;
    }
}
