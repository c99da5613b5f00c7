/*
 * Buffered, time-bounded reads and writes on one socket, built on poll and non-blocking recv and
 * send. Every wait goes through ready_for, which records whether a timeout met a stall limit or
 * the deadline. fill appends one received chunk to m_buffer, and the read methods use up that
 * buffer before filling again. The timeout flags stay set until set_deadline clears them.
 */
#include "socket_stream.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace standin {
namespace {
constexpr std::size_t read_chunk = 64 * 1024;
}

void t_socket_stream::set_deadline(t_clock::time_point deadline)
{
    m_deadline = deadline;
    m_timed_out = false;
    m_stalled = false;
}

t_socket_stream::t_clock::time_point t_socket_stream::stall_end(t_clock::duration stall) const
{
    const t_clock::time_point now = t_clock::now();
    // A 2 s stall with the deadline 5 s away gives now plus 2 s; with the deadline 1 s away, it
    // gives the deadline. The default duration::max stall never wins, so only the deadline holds.
    return stall < m_deadline - now ? now + stall : m_deadline;
}

bool t_socket_stream::ready_for(short events, t_clock::time_point until)
{
    for (;;) {
        int wait_ms = -1;
        if (until != t_clock::time_point::max()) {
            // Rounding up keeps a sub-millisecond remainder from becoming a zero-length poll, and
            // the clamp keeps the count within an int.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - t_clock::now()).count();
            wait_ms = static_cast<int>(std::clamp<long long>(left, 0, 24 * 3600 * 1000));
        }
        pollfd entry{m_fd, events, 0};
        const int ready = ::poll(&entry, 1, wait_ms);
        if (ready > 0)
            return true;
        if (ready == 0) {
            m_timed_out = true;
            m_stalled = until < m_deadline;
            return false;
        }
        // EINTR polls again with the remaining time recomputed; other poll failures answer false
        // without marking a timeout.
        if (errno != EINTR)
            return false;
    }
}

bool t_socket_stream::fill(bool stall_limited)
{
    char chunk[read_chunk];
    for (;;) {
        if (!ready_for(POLLIN, stall_limited ? stall_end(m_read_stall) : m_deadline))
            return false;
        const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got > 0) {
            m_buffer.append(chunk, static_cast<std::size_t>(got));
            return true;
        }
        // Readiness that yields no bytes goes back to poll. A zero from recv, the end of the
        // stream, answers false.
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        return false;
    }
}

bool t_socket_stream::wait_for_bytes()
{
    return !m_buffer.empty() || fill(false);
}

bool t_socket_stream::read_exact(std::size_t count, std::string &out)
{
    out.clear();
    out.reserve(count);
    while (out.size() < count) {
        if (m_buffer.empty() && !fill(true))
            return false;
        const std::size_t take = std::min(count - out.size(), m_buffer.size());
        out.append(m_buffer, 0, take);
        m_buffer.erase(0, take);
    }
    return true;
}

bool t_socket_stream::read_until(std::string_view delimiter, std::size_t max_bytes, std::string &out,
                                 bool &overflowed)
{
    overflowed = false;
    std::size_t searched = 0;
    for (;;) {
        const std::size_t found = m_buffer.find(delimiter, searched);
        // The line must fit in max_bytes. With max_bytes 8, a two-byte delimiter found at 7 makes
        // a 9-byte line, which is refused; the buffer then holds at least 9 bytes, so the next
        // test reports overflow.
        if (found != std::string::npos && found + delimiter.size() <= max_bytes) {
            out = m_buffer.substr(0, found + delimiter.size());
            m_buffer.erase(0, found + delimiter.size());
            return true;
        }
        if (m_buffer.size() >= max_bytes) {
            overflowed = true;
            return false;
        }
        // Resuming delimiter.size() - 1 bytes before the end still finds a delimiter split across
        // two chunks: with 10 bytes buffered and a 4-byte delimiter, the search resumes at 7.
        searched = m_buffer.size() >= delimiter.size() ? m_buffer.size() - delimiter.size() + 1 : 0;
        if (!fill(true))
            return false;
    }
}

bool t_socket_stream::skip(std::size_t count)
{
    for (;;) {
        const std::size_t dropped = std::min(count, m_buffer.size());
        m_buffer.erase(0, dropped);
        count -= dropped;
        if (count == 0)
            return true;
        if (!fill(true))
            return false;
    }
}

bool t_socket_stream::write_all(std::string_view bytes, bool more)
{
    // MSG_NOSIGNAL makes a closed peer a failed send rather than a SIGPIPE.
    const int flags = MSG_NOSIGNAL | MSG_DONTWAIT | (more ? MSG_MORE : 0);
    while (!bytes.empty()) {
        // The stall end is taken anew on each pass, so the limit times the wait since the last
        // bytes were accepted.
        if (!ready_for(POLLOUT, stall_end(m_write_stall)))
            return false;
        const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), flags);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

void t_socket_stream::drain_until_closed()
{
    m_buffer.clear();
    // Clearing after each chunk keeps memory to one chunk, however much arrives.
    while (fill(false))
        m_buffer.clear();
}

bool t_socket_stream::peer_closed() const
{
    pollfd entry{m_fd, POLLRDHUP, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

} // namespace standin
