/*
 * Implements the bare client over a blocking POSIX TCP socket, together with helpers that build
 * request bytes by hand. Every read goes through m_buffer: bytes received past the end of one
 * frame or HTTP reply stay there for the next read, so closed_by_server and unanswered report
 * silence or an end only when nothing is left buffered. text_node and int32_node make parameter
 * nodes, request_message counts them and wraps them in nested object heads, and http_post puts any
 * body into a POST request.
 */
#include "raw_client.h"

#include "standin/tcp_frame.h"
#include "standin/wire_node.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

// The socket is bound to the given source address before connecting, so the server sees that
// loopback address as the peer; the source port stays zero and the system picks one. A failed
// connect leaves m_fd at -1, which connected() reports.
t_raw_client::t_raw_client(std::uint16_t port, const char *from_address, int receive_buffer_bytes)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero or less keeps the system's receive buffer.
    if (receive_buffer_bytes > 0)
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer_bytes, sizeof receive_buffer_bytes);
    // Long enough for a sanitizer build on a busy machine: no test reads until the limit to
    // see silence, so the limit only ends a read the server never answers.
    timeval limit{10, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    // A send waits while the server does not read, at most as long as a test lets a request
    // wait for room: a server that never reads fails the send rather than hangs the test.
    timeval send_limit{120, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &send_limit, sizeof send_limit);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    ::inet_pton(AF_INET, from_address, &source.sin_addr);
    ::bind(m_fd, reinterpret_cast<sockaddr *>(&source), sizeof source);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

t_raw_client::~t_raw_client()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Loops because one send may take only part of the bytes. MSG_NOSIGNAL turns a closed peer into an
// error return instead of a SIGPIPE; that, or the send limit running out, returns false with the
// rest unsent.
bool t_raw_client::send(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Receives in chunks of up to 4096 bytes until the buffer holds count; anything beyond stays
// buffered for the next read. End of stream or the receive limit returns false, with what did
// arrive kept in m_buffer.
bool t_raw_client::read_exact(std::size_t count, std::string &out)
{
    while (m_buffer.size() < count) {
        char chunk[4096];
        const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (got <= 0)
            return false;
        m_buffer.append(chunk, static_cast<std::size_t>(got));
    }
    out = m_buffer.substr(0, count);
    m_buffer.erase(0, count);
    return true;
}

// A frame is a 4-byte length followed by that many message bytes.
bool t_raw_client::read_frame(std::string &message)
{
    std::string length;
    if (!read_exact(4, length))
        return false;
    return read_exact(static_cast<std::size_t>(standin::read_int32(length)), message);
}

bool t_raw_client::read_http(std::string &status_line, std::string &body)
{
    std::size_t end = std::string::npos;
    // Reads until the blank line that ends the head; the head keeps its four terminator bytes, and
    // the status line is the text before the first CRLF.
    while ((end = m_buffer.find("\r\n\r\n")) == std::string::npos) {
        char chunk[4096];
        const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (got <= 0)
            return false;
        m_buffer.append(chunk, static_cast<std::size_t>(got));
    }
    const std::string head = m_buffer.substr(0, end + 4);
    m_buffer.erase(0, end + 4);
    status_line = head.substr(0, head.find("\r\n"));
    const std::size_t field = head.find("Content-Length: ");
    // A reply without Content-Length gives false after its head has already been taken from the
    // buffer.
    if (field == std::string::npos)
        return false;
    // 16 is the length of "Content-Length: "; stoul stops at the CR after the digits, so
    // "Content-Length: 42\r\n" reads 42 body bytes.
    return read_exact(std::stoul(head.substr(field + 16)), body);
}

bool t_raw_client::closed_by_server()
{
    char byte = 0;
    // Blocks up to the ten-second receive limit; only a recv of 0, an orderly end of stream,
    // counts as closed.
    return m_buffer.empty() && ::recv(m_fd, &byte, 1, 0) == 0;
}

bool t_raw_client::unanswered() const
{
    // A zero timeout makes poll return at once; POLLRDHUP makes a half-closed connection count as
    // an event, so 0 means neither data nor a close has come.
    pollfd entry{m_fd, POLLIN | POLLRDHUP, 0};
    return m_buffer.empty() && ::poll(&entry, 1, 0) == 0;
}

std::string request_message(const std::string &operation, const std::string &parameter_nodes)
{
    // Built byte by byte rather than from the stand-in's own node type, so that a test sees
    // the wire as the client writes it.
    auto object_head = [](const std::string &name, std::int32_t children) {
        std::string bytes;
        standin::append_int32(bytes, 30);
        standin::append_text(bytes, name);
        bytes += '\0';
        standin::append_int32(bytes, children);
        return bytes;
    };
    std::int32_t count = 0;
    // Walks the nodes to count them: each is a 4-byte code, a name as a 4-byte length plus its
    // bytes, then a value that is length-prefixed for code 17 (as text_node writes) and 4 bytes
    // otherwise (as int32_node writes). For int32_node("port", 7) the walk advances 8 + 4, then 4,
    // so 16 bytes in all.
    for (std::size_t at = 0; at < parameter_nodes.size();) {
        ++count;
        // Only flat text and integer parameters are built here.
        const std::int32_t code = standin::read_int32(std::string_view(parameter_nodes).substr(at, 4));
        const std::size_t name_length = static_cast<std::size_t>(standin::read_int32(std::string_view(parameter_nodes).substr(at + 4, 4)));
        at += 8 + name_length;
        at += code == 17 ? 4 + static_cast<std::size_t>(standin::read_int32(std::string_view(parameter_nodes).substr(at, 4))) : 4;
    }
    // Only the operation's head carries the counted children; each wrapper above it has exactly
    // one.
    return object_head("ROOT", 1) + object_head("Body", 1) + object_head("INuvel", 1)
           + object_head(operation, count) + parameter_nodes + std::string(4, '\0');
}

std::string text_node(const std::string &name, const std::string &value)
{
    std::string bytes;
    standin::append_int32(bytes, 17);
    standin::append_text(bytes, name);
    standin::append_text(bytes, value);
    return bytes;
}

std::string int32_node(const std::string &name, std::int32_t value)
{
    std::string bytes;
    standin::append_int32(bytes, 6);
    standin::append_text(bytes, name);
    standin::append_int32(bytes, value);
    return bytes;
}

std::string http_post(std::string_view target, std::string_view body, std::string_view content_type)
{
    return "POST " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + std::string(content_type)
           + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}
