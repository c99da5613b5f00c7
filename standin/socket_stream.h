#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace standin {

// Blocking reads and writes on one connected socket, with a read buffer. The socket is owned
// by whoever made it; a shutdown from another thread ends a blocked read.
class t_socket_stream
{
public:
    explicit t_socket_stream(int fd) : m_fd(fd) {}

    // Exactly count bytes; the buffer grows as bytes arrive, so a large announced length costs
    // nothing until its bytes are really there. False when the peer went first.
    bool read_exact(std::size_t count, std::string &out);
    // Up to and including the delimiter, at most max_bytes in all. False at the end of the
    // stream or when max_bytes passed without the delimiter (then overflowed is set).
    bool read_until(std::string_view delimiter, std::size_t max_bytes, std::string &out, bool &overflowed);
    bool write_all(std::string_view bytes);
    // Reads and drops whatever comes until the peer closes or the socket is shut down.
    void drain_until_closed();

private:
    bool fill();

    int m_fd;
    std::string m_buffer;
};

} // namespace standin
