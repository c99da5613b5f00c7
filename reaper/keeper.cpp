#include "keeper.h"

#include "descendants.h"
#include "reaper_signals.h"

#include <csignal>

namespace reaper {
namespace {

// How long the first process may take, beyond the grace time it gives the program, to end the
// run once asked before it is killed. Within what the process that started the reaper waits for
// it (src/tables/contained_process.cpp).
constexpr long first_end_ms = 1500;

} // namespace

int keep(pid_t first)
{
    t_watched_child supervisor(first);
    bool asked = false;
    long kill_at = -1; // once the run is asked to end: when the first process is killed
    while (!supervisor.ended()) {
        long left_ms = kill_at < 0 ? -1 : kill_at - now_ms();
        if (kill_at >= 0 && left_ms <= 0) {
            ::kill(first, SIGKILL);
            kill_at = -1;
            left_ms = -1;
        }
        const int received = wait_for_signal(left_ms);
        if (is_end_request(received) && !asked) {
            asked = true;
            kill_at = now_ms() + terminate_grace_ms + first_end_ms;
            ::kill(first, SIGTERM);
            ::kill(first, SIGCONT);
        }
        supervisor.reap_ended();
        if (supervisor.take_stop())
            ::kill(first, SIGCONT);
    }
    end_descendants(t_scope::children, supervisor);
    return 0;
}

} // namespace reaper
