#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace standin {

// Blocking reads and writes on one connected socket, with a read buffer and a deadline. The
// socket is owned by whoever made it; a shutdown from another thread ends a blocked read.
class t_socket_stream
{
public:
    using t_clock = std::chrono::steady_clock;

    explicit t_socket_stream(int fd) : m_fd(fd) {}

    // Reads and writes that have not finished by then give up: they answer false and
    // timed_out() becomes true. No deadline at first.
    void set_deadline(t_clock::time_point deadline);
    void set_deadline_in(int milliseconds) { set_deadline(t_clock::now() + std::chrono::milliseconds(milliseconds)); }
    t_clock::time_point deadline() const { return m_deadline; }
    bool timed_out() const { return m_timed_out; }
    // A write that the peer takes no byte of for this long gives up as at the deadline; no
    // limit at first.
    void set_write_stall_limit(int milliseconds) { m_write_stall = std::chrono::milliseconds(milliseconds); }
    // The same for the reads of what was asked for (read_exact, read_until, skip), once a byte
    // of it is awaited; waits for the first byte of anything and drains are held to the
    // deadline alone.
    void set_read_stall_limit(int milliseconds) { m_read_stall = std::chrono::milliseconds(milliseconds); }
    // The last read or write that timed out gave up at a stall limit rather than the deadline.
    bool stalled() const { return m_stalled; }

    // Waits until at least one byte is there to read. False at the end of the stream or at the
    // deadline.
    bool wait_for_bytes();
    // Exactly count bytes, into memory laid out for them at once (it costs nothing until the
    // bytes are really there). False when the peer went first.
    bool read_exact(std::size_t count, std::string &out);
    // Up to and including the delimiter, at most max_bytes in all. False at the end of the
    // stream or when max_bytes passed without the delimiter (then overflowed is set).
    bool read_until(std::string_view delimiter, std::size_t max_bytes, std::string &out, bool &overflowed);
    // Reads and drops exactly count bytes. False when the peer went first.
    bool skip(std::size_t count);
    // `more`: further bytes follow at once, so that they may go out together.
    bool write_all(std::string_view bytes, bool more = false);
    // Reads and drops whatever comes until the peer closes, the socket is shut down or the
    // deadline passes.
    void drain_until_closed();
    // The peer has closed the connection, or at least its sending side; does not wait.
    bool peer_closed() const;

private:
    // Reads what is there, waiting for it until the deadline or, when held to the read stall
    // limit, until that passes first.
    bool fill(bool stall_limited);
    // The deadline, or the end of a stall from now when that comes first.
    t_clock::time_point stall_end(t_clock::duration stall) const;
    // Waits for the socket to be ready for events before `until`.
    bool ready_for(short events, t_clock::time_point until);

    int m_fd;
    std::string m_buffer;
    t_clock::time_point m_deadline = t_clock::time_point::max();
    t_clock::duration m_write_stall = t_clock::duration::max();
    t_clock::duration m_read_stall = t_clock::duration::max();
    bool m_timed_out = false;
    bool m_stalled = false;
};

} // namespace standin
