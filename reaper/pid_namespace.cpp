#include "pid_namespace.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace reaper {
namespace {

// A fork into the namespaces of `flags`. The reaper runs one thread, so a bare clone is a
// fork; glibc's fork cannot take namespace flags.
pid_t clone_into(unsigned long flags)
{
    return pid_t(::syscall(SYS_clone, flags | SIGCHLD, nullptr, nullptr, nullptr, nullptr));
}

bool write_file(const char *path, const char *text)
{
    const int file = ::open(path, O_WRONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    const size_t length = std::strlen(text);
    const bool written = ::write(file, text, length) == ssize_t(length);
    ::close(file);
    return written;
}

// The child's user namespace maps the reaper's user and group to themselves. The child's
// supplementary groups stay as they were; only changing them is denied, as a mapping made
// without privileges requires.
bool map_own_ids(pid_t child)
{
    char path[64];
    char line[64];
    std::snprintf(path, sizeof path, "/proc/%d/setgroups", int(child));
    if (!write_file(path, "deny") && errno != ENOENT)
        return false;
    std::snprintf(path, sizeof path, "/proc/%d/uid_map", int(child));
    std::snprintf(line, sizeof line, "%u %u 1\n", unsigned(::geteuid()), unsigned(::geteuid()));
    if (!write_file(path, line))
        return false;
    std::snprintf(path, sizeof path, "/proc/%d/gid_map", int(child));
    std::snprintf(line, sizeof line, "%u %u 1\n", unsigned(::getegid()), unsigned(::getegid()));
    return write_file(path, line);
}

ssize_t read_byte(int from)
{
    char byte = 0;
    ssize_t count = 0;
    do {
        count = ::read(from, &byte, 1);
    } while (count < 0 && errno == EINTR);
    return count;
}

// In the child: dies with the reaper from now on, and goes on only once the reaper has made
// its namespaces ready and still lives (it holds its end of the pipe while it does).
void wait_for_go(int go)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (read_byte(go) != 1)
        ::_exit(0);
    ::fcntl(go, F_SETFL, O_NONBLOCK);
    if (read_byte(go) == 0)
        ::_exit(0);
    ::close(go);
}

} // namespace

pid_t fork_into_pid_namespace()
{
    int go[2];
    if (::pipe2(go, O_CLOEXEC) != 0)
        return -1;
    for (const unsigned long flags : {CLONE_NEWPID, CLONE_NEWUSER | CLONE_NEWPID}) {
        const pid_t child = clone_into(flags);
        if (child == 0) {
            ::close(go[1]);
            wait_for_go(go[0]);
            return 0;
        }
        if (child < 0)
            continue;
        if (((flags & CLONE_NEWUSER) == 0 || map_own_ids(child)) && ::write(go[1], "g", 1) == 1) {
            ::close(go[0]);
            return child; // go[1] stays open while the reaper lives
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    ::close(go[0]);
    ::close(go[1]);
    return -1;
}

} // namespace reaper
