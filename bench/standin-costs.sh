#!/bin/bash
# What the stand-in program costs on a large data folder (15,000 members, a 240 MB database),
# this checkout's program against an earlier release's, on copies of the same data: the steady
# resident memory after a warm-up of requests, the time from its start to its first answer, the
# acknowledged changes per second of eight clients, and, for this checkout alone (the earlier
# release has no --backup), the longest wait of a change while a backup runs and the memory four
# backups at once take. Builds both programs in Release and runs build-release/bench/standin_costs_bench.
#
#   bench/standin-costs.sh [REVISION | BASELINE_EXECUTABLE] [benchmark options...]
#
# The baseline is the nuvel_standin executable given, or the one built from REVISION (default
# 3f57664^1) in a temporary git worktree, removed at the end. The data folder is made once (by
# the baseline) and kept in STANDIN_COSTS_DATA (default /var/tmp/standin-costs-data-v1).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
baseline=${1:-3f57664^1}
[ $# -gt 0 ] && shift

configure=(-DCMAKE_BUILD_TYPE=Release -DQUORBIX_BUILD_BENCH=ON)
if command -v clang++-14 >/dev/null; then
    configure+=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14)
fi
if command -v ccache >/dev/null; then
    configure+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
jobs=${JOBS:-$(nproc)}

if [ -f "$baseline" ] && [ -x "$baseline" ]; then
    baseline_executable=$(realpath "$baseline")
else
    worktree=$(mktemp -d "${TMPDIR:-/tmp}/standin-baseline-XXXXXX")
    trap 'git -C "$root" worktree remove --force "$worktree"' EXIT
    git -C "$root" worktree add --detach "$worktree" "$baseline"
    cmake -S "$worktree" -B "$worktree/build-release" "${configure[@]}" >/dev/null
    cmake --build "$worktree/build-release" -j "$jobs" --target nuvel_standin
    baseline_executable="$worktree/build-release/standin/nuvel_standin"
fi

cmake -S "$root" -B "$root/build-release" "${configure[@]}" >/dev/null
cmake --build "$root/build-release" -j "$jobs" --target nuvel_standin standin_costs_bench
NUVEL_STANDIN_BASELINE="$baseline_executable" "$root/build-release/bench/standin_costs_bench" "$@"
