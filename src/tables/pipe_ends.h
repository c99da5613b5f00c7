#pragma once

// A file descriptor that is closed with its object, and the pipes through which a child
// process gives its output to the process that started it.
class t_fd
{
public:
    t_fd() = default;
    ~t_fd() { reset(); }
    t_fd(const t_fd &) = delete;
    t_fd &operator=(const t_fd &) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

// The descriptor on which the reaper (quorbix_reaper) reports to the process that started it; the
// reaper has its own copy (report_descriptor in reaper/reaper_report.h): the two must agree.
constexpr int reaper_report_descriptor = 3;

// A pipe for a child's output: both ends close on exec and are numbered above the descriptors a
// child is given in place (its standard streams and the reaper's report descriptor), so that
// putting one end in place of one of those in the child can never overwrite another; the read
// end does not block. False (errno set) when the pipe could not be made.
bool open_child_pipe(t_fd &read_end, t_fd &write_end);
