#pragma once

#include <sys/types.h>

namespace reaper {

// Forks a child that is the first process of a new PID namespace: with the reaper's own
// privileges when they allow it (root), otherwise inside a new user namespace in which the
// reaper's user and group are mapped to themselves, so that the programs keep their user, their
// groups (a serial port's group among them) and their files. The child dies with the reaper.
//
// In the reaper: the child's process id, or -1 when the system lets no namespace be made here
// (nothing is left of a try). In the child: 0.
pid_t fork_into_pid_namespace();

} // namespace reaper
