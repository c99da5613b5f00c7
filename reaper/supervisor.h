#pragma once

#include "descendants.h"

namespace reaper {

// Starts the program (arguments[0], looked up on PATH when it holds no slash, with the
// reaper's environment and folder) in a process group of its own, waits for its end or for a
// request to end the run, and then ends every descendant that is left: at the program's own
// end with SIGKILL at once; on a request with SIGTERM to the program and everything it
// started, and SIGKILL to what is left once the program ended or after the grace time. Reports
// the program's end and returns the exit status of the process that supervised it.
int supervise(char **arguments, t_scope scope);

} // namespace reaper
