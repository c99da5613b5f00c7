#pragma once

#include <sys/types.h>

namespace reaper {

// The reaper's part above the process that supervises the program (`first`: the first process
// of a PID namespace, or a child subreaper): passes a request to end the run on to it, continues
// it whenever something stops it, and once it has ended -- also when it was killed -- ends every
// descendant that reached the reaper, as its child subreaper, before returning. A first process
// that does not end within a while after the request is killed. Returns the reaper's exit status.
int keep(pid_t first);

} // namespace reaper
