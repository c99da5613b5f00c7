#include "socket_stream.h"

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>

namespace standin {
namespace {
constexpr std::size_t read_chunk = 64 * 1024;
}

bool t_socket_stream::fill()
{
    char chunk[read_chunk];
    for (;;) {
        const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (got > 0) {
            m_buffer.append(chunk, static_cast<std::size_t>(got));
            return true;
        }
        if (got < 0 && errno == EINTR)
            continue;
        return false;
    }
}

bool t_socket_stream::read_exact(std::size_t count, std::string &out)
{
    out.clear();
    while (out.size() < count) {
        if (m_buffer.empty() && !fill())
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
        if (found != std::string::npos && found + delimiter.size() <= max_bytes) {
            out = m_buffer.substr(0, found + delimiter.size());
            m_buffer.erase(0, found + delimiter.size());
            return true;
        }
        if (m_buffer.size() >= max_bytes) {
            overflowed = true;
            return false;
        }
        searched = m_buffer.size() >= delimiter.size() ? m_buffer.size() - delimiter.size() + 1 : 0;
        if (!fill())
            return false;
    }
}

bool t_socket_stream::write_all(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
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
    while (fill())
        m_buffer.clear();
}

} // namespace standin
