#include "pipe_ends.h"

#include <array>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The descriptors a child gets in place: standard input, output and error, and the report
// descriptor of the reaper.
constexpr int highest_placed_descriptor = reaper_report_descriptor;

// A copy of `fd` numbered above the placed descriptors, close-on-exec; the original is closed.
int above_placed_descriptors(int fd)
{
    if (fd > highest_placed_descriptor)
        return fd;
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, highest_placed_descriptor + 1);
    ::close(fd);
    return copy;
}

} // namespace

void t_fd::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

bool open_child_pipe(t_fd &read_end, t_fd &write_end)
{
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0)
        return false;
    read_end.reset(above_placed_descriptors(ends[0]));
    write_end.reset(above_placed_descriptors(ends[1]));
    return read_end.valid() && write_end.valid() && ::fcntl(read_end.get(), F_SETFL, O_NONBLOCK) == 0;
}
