#!/usr/bin/env bash
# Installs what is missing (the build's packages, the board compilers the stand-in server uses
# and the programmer tools for uploads: avrdude, bossac, dfu-util, mspdebug), builds the IDE and
# starts it. Without root or a working sudo it names what is missing and the command to run as
# root; when only compilers or programmer tools are missing it builds and starts the IDE anyway.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh ide
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORBIX_BUILD_TESTS=OFF
cmake --build build -j"$(nproc)"
exec build/src/app/quorbix_ide "$@"
