#!/usr/bin/env bash
# Installs what is missing (the build's packages, the board compilers the stand-in server uses
# and the programmer tools for uploads: avrdude, bossac, dfu-util, mspdebug), builds the IDE and
# starts it. Without root or a working sudo it names what is missing and the command to run as
# root; when only compilers or programmer tools are missing it builds and starts the IDE anyway.
# Once all is installed and built, a start checks the packages with one query, does not
# configure again and finds nothing to build, so the IDE starts about a second later.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh ide
scripts/build-ide.sh
exec build/src/app/quorbix_ide "$@"
