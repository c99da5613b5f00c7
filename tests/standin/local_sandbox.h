#pragma once

#include "standin/build/build_sandbox.h"

// The sandbox a server on loopback builds in on this machine: bubblewrap where it can start
// here, direct runs where it cannot. Tried once per test program.
inline const t_build_sandbox &local_build_sandbox()
{
    static const t_build_sandbox sandbox = [] {
        QString log_line;
        return t_build_sandbox::for_server(QStringLiteral("bwrap"), true, false, log_line);
    }();
    return sandbox;
}
