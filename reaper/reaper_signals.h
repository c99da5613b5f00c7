#pragma once

#include <signal.h>

// The signals the reaper waits for: SIGCHLD (a child ended) and the requests to end the run
// (SIGTERM from the starter's Stop or from the death of the thread that started the reaper,
// SIGINT, SIGHUP, SIGQUIT). They stay blocked and are taken one by one with wait_for_signal,
// so no handler runs in the middle of anything. Each has a handler that does nothing: the
// first process of a PID namespace gets only signals it handles.
namespace reaper {

void block_signals();
// The mask and dispositions a started program gets: nothing blocked, every signal above at
// its default.
const sigset_t &signals_to_restore();

// The next of the signals; 0 when none came within `timeout_ms` (negative: no limit), or when
// the wait was interrupted before.
int wait_for_signal(long timeout_ms);

bool is_end_request(int signal_number);

} // namespace reaper
