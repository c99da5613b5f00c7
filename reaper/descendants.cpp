#include "descendants.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace reaper {
namespace {

// The parent of a process, from /proc/<pid>/stat; -1 when it cannot be read (it has gone).
pid_t parent_of(const char *pid_text)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%s/stat", pid_text);
    const int file = ::open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return -1;
    char text[512];
    const ssize_t length = ::read(file, text, sizeof text - 1);
    ::close(file);
    if (length <= 0)
        return -1;
    text[length] = '\0';
    // "pid (name) state parent ...": the name may hold anything, so the last ")" ends it.
    const char *name_end = std::strrchr(text, ')');
    if (!name_end || name_end[1] != ' ' || name_end[2] == '\0' || name_end[3] != ' ')
        return -1;
    return pid_t(std::strtol(name_end + 4, nullptr, 10));
}

// Sends the signal to every child of this process found in /proc, each process's parent read
// from its own file; how many it found.
int signal_scanned_children(int signal_number)
{
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return 0;
    const pid_t self = ::getpid();
    int found = 0;
    while (const dirent *entry = ::readdir(proc)) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0])) || parent_of(entry->d_name) != self)
            continue;
        ::kill(pid_t(std::strtol(entry->d_name, nullptr, 10)), signal_number);
        ++found;
    }
    ::closedir(proc);
    return found;
}

// Sends the signal to every child on the list the kernel keeps of this thread's children (the
// reaper runs one thread); how many it found, -1 when the list cannot be read (a kernel built
// without it). Only the reaper's own reaping takes a child off the list, so a read sees every
// child that was on it when the read began.
int signal_listed_children(int signal_number)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/children", int(::gettid()));
    const int file = ::open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return -1;
    int found = 0;
    long pid = 0; // the number read so far; the list is "pid pid ... "
    const auto signal_pid = [&] {
        if (pid > 0) {
            ::kill(pid_t(pid), signal_number);
            ++found;
        }
        pid = 0;
    };
    char block[4096];
    ssize_t length = 0;
    while ((length = ::read(file, block, sizeof block)) > 0 || (length < 0 && errno == EINTR)) {
        for (ssize_t i = 0; i < length; ++i) {
            if (std::isdigit(static_cast<unsigned char>(block[i])))
                pid = pid * 10 + (block[i] - '0');
            else
                signal_pid();
        }
    }
    signal_pid();
    ::close(file);
    return length < 0 ? -1 : found;
}

// Sends the signal to every child of this process; how many it found.
int signal_children(int signal_number)
{
    const int listed = signal_listed_children(signal_number);
    return listed >= 0 ? listed : signal_scanned_children(signal_number);
}

} // namespace

long now_ms()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return long(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool t_watched_child::reap_ended()
{
    for (;;) {
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, WNOHANG | WUNTRACED);
        if (pid > 0) {
            note(pid, status);
            continue;
        }
        return !(pid < 0 && errno == ECHILD);
    }
}

bool t_watched_child::reap_one()
{
    int status = 0;
    pid_t pid = -1;
    do {
        pid = ::waitpid(-1, &status, 0);
    } while (pid < 0 && errno == EINTR);
    if (pid < 0)
        return false;
    note(pid, status);
    return true;
}

void t_watched_child::note(pid_t pid, int status)
{
    if (pid != m_pid)
        return;
    if (WIFSTOPPED(status)) {
        m_stopped = true;
        return;
    }
    m_status = status;
    m_ended = true;
}

void ask_to_end(t_scope scope, pid_t program)
{
    if (scope == t_scope::pid_namespace) {
        ::kill(-1, SIGTERM);
        return;
    }
    ::kill(-program, SIGTERM);
    signal_children(SIGTERM);
}

void end_descendants(t_scope scope, t_watched_child &watched)
{
    for (;;) {
        if (!watched.reap_ended())
            return;
        if (scope == t_scope::pid_namespace)
            ::kill(-1, SIGKILL);
        else if (signal_children(SIGKILL) == 0)
            return;
        if (!watched.reap_one())
            return;
    }
}

} // namespace reaper
