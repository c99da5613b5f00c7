#!/usr/bin/env bash
# Builds what the IDE needs at run time, in build/ (or the folder given): the IDE, the reaper its
# runs start under, the in-process server library and the bootloader library. Tests, benchmarks
# and the stand-in program are left out (`cmake --build build --target nuvel_standin` builds the
# stand-in on its own).
#   scripts/build-ide.sh [build folder]
# The folder is configured only when it is not configured for this checkout with the generator
# chosen here (Ninja where it is installed, make otherwise): a configured folder re-runs CMake
# by itself when a CMakeLists changed, and rebuilds what a changed source touches.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir="$(pwd -P)"
build="${1:-build}"

if command -v ninja >/dev/null 2>&1; then
  generator=Ninja
  build_file=build.ninja
else
  generator="Unix Makefiles"
  build_file=Makefile
fi

cache="$build/CMakeCache.txt"
cached() { sed -n "s/^$1:[A-Z]*=//p" "$cache"; }
if [ ! -f "$cache" ] || [ ! -f "$build/$build_file" ] ||
   [ "$(cached CMAKE_HOME_DIRECTORY)" != "$source_dir" ] || [ "$(cached CMAKE_GENERATOR)" != "$generator" ]; then
  # CMake keeps neither the cache of another checkout (a copied folder) nor another generator's.
  if [ -f "$cache" ]; then
    rm -rf "$cache" "$build/CMakeFiles"
  fi
  cmake -S "$source_dir" -B "$build" -G "$generator" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORBIX_BUILD_TESTS=OFF
fi
targets=(quorbix_ide quorbix_reaper nuvel_library bootloaders)
if [ "$generator" = Ninja ]; then
  # Ninja straight away: cmake --build reads the whole cache first, a third of a second.
  ninja -C "$build" "${targets[@]}"
else
  cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
fi
