// The reaper: runs one program so that nothing the program starts outlives its run.
//
//   quorbix_reaper --run PROGRAM [ARGUMENT...]   runs the program, reporting on descriptor 3
//   quorbix_reaper --check                       whether it can contain a run here; prints why not
//
// The IDE and the stand-in start it in place of a tool, with the death signal SIGTERM, in a
// session of its own. It becomes the child subreaper of everything the program starts and forks
// the process that runs and supervises the program: where the system lets it, the first process
// of a new PID namespace (a user namespace makes that possible without privileges), otherwise a
// child subreaper of its own, so that a program that kills or stops that process still leaves
// nothing: what it started reaches the reaper, which ends it. At the program's end, at SIGTERM
// (the run's Stop or time-out, or the death of whoever started it) and at SIGINT, SIGHUP or
// SIGQUIT, every descendant ends -- also one that called setsid, forked twice or moved to
// another process group -- before the reaper ends itself. The program keeps the reaper's
// standard streams, folder, environment (less QUORBIX_REAPER_NO_NAMESPACE, which keeps the run
// out of a PID namespace) and session, in which it cannot take a controlling terminal.
#include "keeper.h"
#include "pid_namespace.h"
#include "reaper_report.h"
#include "reaper_signals.h"
#include "supervisor.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <linux/close_range.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Keeps a run out of a PID namespace. The IDE's side has its own copy
// (t_contained_process::no_namespace_variable in src/tables/contained_process.h): the two must agree.
constexpr const char *no_namespace_variable = "QUORBIX_REAPER_NO_NAMESPACE";

bool namespace_wanted()
{
    const bool wanted = std::getenv(no_namespace_variable) == nullptr;
    ::unsetenv(no_namespace_variable);
    return wanted;
}

// Nothing the reaper inherited beyond the standard streams and the report reaches the program.
void keep_inherited_descriptors_from_the_program()
{
    ::syscall(SYS_close_range, unsigned(reaper::report_descriptor + 1), ~0U, unsigned(CLOSE_RANGE_CLOEXEC));
}

// Forks the child subreaper that supervises the program below this process, which stays its
// keeper: whatever the program does to the supervisor (it may kill or stop its parent), what it
// started reaches the keeper. The child ends the run when the keeper dies. In the keeper: the
// child's process id, or -1 (errno set). In the child: 0.
pid_t fork_supervisor()
{
    const pid_t keeper = ::getpid();
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != keeper || ::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
        ::_exit(1);
    return 0;
}

// A run needs the reaper to be the child subreaper of the program; a PID namespace it tries at
// each run and does without where the system allows none.
int check()
{
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        std::printf("no child subreaper: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

int run(char **arguments)
{
    reaper::keep_report_to_ourselves();
    keep_inherited_descriptors_from_the_program();
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        reaper::report("error", errno);
        return 1;
    }
    if (namespace_wanted()) {
        const pid_t first = reaper::fork_into_pid_namespace();
        if (first == 0)
            ::_exit(reaper::supervise(arguments, reaper::t_scope::pid_namespace));
        if (first > 0) {
            reaper::report_mode("pid-namespace");
            return reaper::keep(first);
        }
    }
    reaper::report_mode("subreaper");
    const pid_t first = fork_supervisor();
    if (first == 0)
        ::_exit(reaper::supervise(arguments, reaper::t_scope::children));
    if (first < 0) {
        reaper::report("error", errno);
        return 1;
    }
    return reaper::keep(first);
}

// Ends without running exit handlers: nothing of the reaper is left to close, and the ones a
// sanitizer build adds would report into the program's output.
[[noreturn]] void end_with(int status)
{
    std::fflush(stdout);
    ::_exit(status);
}

} // namespace

int main(int argc, char **argv)
{
    reaper::block_signals();
    if (argc == 2 && std::strcmp(argv[1], "--check") == 0)
        end_with(check());
    if (argc >= 3 && std::strcmp(argv[1], "--run") == 0)
        end_with(run(argv + 2));
    std::fprintf(stderr, "usage: %s --run PROGRAM [ARGUMENT...] | --check\n", argv[0]);
    end_with(2);
}
