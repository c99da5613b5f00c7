#include "reaper_signals.h"

#include <cerrno>
#include <ctime>

namespace reaper {
namespace {

constexpr int waited_signals[] = {SIGCHLD, SIGTERM, SIGINT, SIGHUP, SIGQUIT};

void ignore_signal(int) {}

sigset_t make_set()
{
    sigset_t set;
    ::sigemptyset(&set);
    for (const int signal_number : waited_signals)
        ::sigaddset(&set, signal_number);
    return set;
}

const sigset_t &waited_set()
{
    static const sigset_t set = make_set();
    return set;
}

} // namespace

void block_signals()
{
    ::sigprocmask(SIG_BLOCK, &waited_set(), nullptr);
    struct sigaction action = {};
    action.sa_handler = &ignore_signal;
    ::sigemptyset(&action.sa_mask);
    for (const int signal_number : waited_signals)
        ::sigaction(signal_number, &action, nullptr);
}

const sigset_t &signals_to_restore()
{
    return waited_set();
}

int wait_for_signal(long timeout_ms)
{
    for (;;) {
        siginfo_t info;
        int received = 0;
        if (timeout_ms < 0) {
            received = ::sigwaitinfo(&waited_set(), &info);
        } else {
            const timespec timeout{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
            received = ::sigtimedwait(&waited_set(), &info, &timeout);
        }
        if (received > 0)
            return received;
        // EAGAIN: the time is up. EINTR: a signal outside the set (a stop and continue, say),
        // which a wait without limit waits on; with a limit, the caller counts the time again.
        if (timeout_ms >= 0 || errno != EINTR)
            return 0;
    }
}

bool is_end_request(int signal_number)
{
    return signal_number == SIGTERM || signal_number == SIGINT || signal_number == SIGHUP || signal_number == SIGQUIT;
}

} // namespace reaper
