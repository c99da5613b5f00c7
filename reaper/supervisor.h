#pragma once

namespace reaper {

// Where the supervisor finds what the program left behind.
enum class t_scope {
    // The supervisor is the first process of a PID namespace of its own: everything else in
    // the namespace, which nothing started in it can leave.
    pid_namespace,
    // The supervisor is the child subreaper of the run: whatever the program started ends up
    // as the supervisor's child once its own parent has ended, and its children follow.
    children,
};

// Starts the program (arguments[0], looked up on PATH when it holds no slash, with the
// reaper's environment and folder) in a process group of its own, waits for its end or for a
// request to end the run, and then ends every descendant that is left: at the program's own
// end with SIGKILL at once; on a request with SIGTERM to the program and everything it
// started, and SIGKILL to what is left once the program ended or after a grace time. Reports
// the program's end and returns the reaper's exit status.
int supervise(char **arguments, t_scope scope);

} // namespace reaper
