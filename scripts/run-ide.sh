#!/usr/bin/env bash
# Installs what is missing (the build's packages and the programmer tools for uploads:
# avrdude, bossac, dfu-util, mspdebug), builds the IDE and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh ide
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORBIX_BUILD_TESTS=OFF
cmake --build build -j"$(nproc)"
exec build/src/app/quorbix_ide "$@"
