#pragma once

#include <sys/types.h>

namespace reaper {

// How long the program may take to end on SIGTERM before everything gets SIGKILL. The process
// that started the reaper waits as long (src/tables/contained_process.cpp): the two must agree.
constexpr long terminate_grace_ms = 2000;

// Where a reaper finds what a program left behind.
enum class t_scope {
    // The reaper is the first process of a PID namespace of its own: everything else in the
    // namespace, which nothing started in it can leave.
    pid_namespace,
    // The reaper is a child subreaper: whatever was started below it ends up as its child once
    // its own parent has ended, and its children follow.
    children,
};

// One child this process waits for, and its end, as the children that end are reaped.
class t_watched_child
{
public:
    explicit t_watched_child(pid_t pid)
        : m_pid(pid)
    {}

    pid_t pid() const { return m_pid; }
    bool ended() const { return m_ended; }
    int status() const { return m_status; }
    // Since the last call: whether the child was stopped (by SIGSTOP, say).
    bool take_stop()
    {
        const bool stopped = m_stopped;
        m_stopped = false;
        return stopped;
    }

    // Reaps the children that have ended, noting the watched one's stop; false once there are no
    // children left.
    bool reap_ended();
    // Waits for one child to end; false when there are none.
    bool reap_one();

private:
    void note(pid_t pid, int status);

    pid_t m_pid;
    int m_status = 0;
    bool m_ended = false;
    bool m_stopped = false;
};

// SIGTERM to everything in the scope: in a PID namespace to every other process in it, as a
// subreaper to the process group of `program` and to every child.
void ask_to_end(t_scope scope, pid_t program);

// SIGKILL to every descendant, until none is left, reaping them all (the watched child among
// them). The first process of a PID namespace reaches them all at once; a subreaper reaches its
// children, whose own children then become its children in turn. A child the subreaper cannot
// see in /proc (a /proc of another PID namespace) is left to end on its own.
void end_descendants(t_scope scope, t_watched_child &watched);

long now_ms();

} // namespace reaper
