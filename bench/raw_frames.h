#pragma once

// Frames written to and read from a bare loopback socket, for the benchmarks that take the
// client's proxy out of the measurement.
#include "standin/tcp_frame.h"

#include <sys/socket.h>

#include <string>
#include <string_view>

inline bool send_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

inline bool read_exact(int fd, std::size_t count, std::string &out)
{
    out.resize(count);
    for (std::size_t done = 0; done < count;) {
        const ssize_t got = ::recv(fd, out.data() + done, count - done, 0);
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// One reply frame's message (after its length).
inline bool read_frame(int fd, std::string &message)
{
    std::string length;
    return read_exact(fd, 4, length) && read_exact(fd, static_cast<std::size_t>(standin::read_int32(length)), message);
}
