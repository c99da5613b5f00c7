/*
 * Spawns the program and watches it until its end: posix_spawnp starts it in a process group of
 * its own with nothing blocked and the waited signals back at their default, then the loop takes
 * those signals one at a time and reaps through t_watched_child. The first end request sets a
 * deadline and asks the program to end; after the loop, a program still running is killed, its
 * descendants are ended and one end line is reported. The return is 0 on every path, a failed
 * spawn included.
 */
#include "supervisor.h"

#include "reaper_report.h"
#include "reaper_signals.h"

#include <csignal>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace reaper {
namespace {

void report_end(const t_watched_child &program)
{
    // A program that was never seen to end is reported as if ended by SIGKILL.
    if (program.ended() && WIFEXITED(program.status()))
        report("exit", WEXITSTATUS(program.status()));
    else
        report("signal", program.ended() && WIFSIGNALED(program.status()) ? WTERMSIG(program.status()) : SIGKILL);
}

} // namespace

int supervise(char **arguments, t_scope scope)
{
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t nothing_blocked;
    ::sigemptyset(&nothing_blocked);
    ::posix_spawnattr_setsigmask(&attributes, &nothing_blocked);
    ::posix_spawnattr_setsigdefault(&attributes, &signals_to_restore());
    pid_t pid = -1;
    // posix_spawnp returns its error number instead of setting errno, so that value is what the
    // report carries.
    const int error = ::posix_spawnp(&pid, arguments[0], nullptr, &attributes, arguments, environ);
    ::posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        report("error", error);
        return 0;
    }

    t_watched_child program(pid);
    long give_up_at = -1; // once the run is asked to end: when the grace time is over
    while (!program.ended()) {
        // Before any request the wait has no limit (-1); afterwards, with a request at 10 000 ms
        // and a grace of 2 000 ms, give_up_at is 12 000 and a wake at 11 500 waits 500 ms more.
        const long left_ms = give_up_at < 0 ? -1 : give_up_at - now_ms();
        if (give_up_at >= 0 && left_ms <= 0)
            break;
        const int received = wait_for_signal(left_ms);
        // Only the first request sets the deadline; later ones neither extend it nor ask again.
        if (is_end_request(received) && give_up_at < 0) {
            give_up_at = now_ms() + terminate_grace_ms;
            ask_to_end(scope, pid);
        }
        // Runs after every wake, a timed-out 0 included, so the loop test sees an end whichever
        // signal came.
        program.reap_ended();
    }
    if (!program.ended())
        ::kill(pid, SIGKILL);
    end_descendants(scope, program);
    report_end(program);
    return 0;
}

} // namespace reaper
