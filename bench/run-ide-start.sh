#!/usr/bin/env bash
# How long scripts/run-ide.sh takes until the IDE is ready for the user, against the IDE started
# directly: both run with --report-start-up (the IDE writes "ready" once its client is loaded and
# ends), each in a fresh data folder, timed from the start of the command to that line.
#
#   bench/run-ide-start.sh [runs]
#
# The script on this checkout against build/src/app/quorbix_ide, in interleaved pairs (default 5):
# the medians and their ratio. On a checkout without a build folder (a fresh clone) the first
# start, which configures and builds, is timed and reported first, against the IDE's first
# start right after it.
# The IDE runs offscreen, or on the display in DISPLAY with START_UP_PLATFORM=xcb. The packages
# must be installed already (the script's check of them is part of what is measured).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
platform="${START_UP_PLATFORM:-offscreen}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Seconds from the start of the command to its "ready" line; fails when the line never comes.
seconds_to_ready() {
  local data="$work/data-$RANDOM$RANDOM" start line
  mkdir -p "$data"
  start=$EPOCHREALTIME
  : >"$work/output"
  while IFS= read -r line; do
    echo "$line" >>"$work/output"
    if [[ $line == ready* ]]; then
      awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f\n", b - a }'
      return 0
    fi
  done < <(QT_QPA_PLATFORM="$platform" XDG_DATA_HOME="$data/data" XDG_CONFIG_HOME="$data/config" \
             "$@" --report-start-up 2>"$work/stderr")
  echo "run-ide-start.sh: no \"ready\" line from $*:" >&2
  tail -n 40 "$work/output" "$work/stderr" >&2
  return 1
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
report() { # label script_seconds direct_seconds
  awk -v l="$1" -v s="$2" -v d="$3" 'BEGIN { printf "%s: scripts/run-ide.sh %.2f s, the IDE alone %.2f s, ratio %.1f\n", l, s, d, s / d }'
}

runs="${1:-5}"
if [ -e "$root/build" ]; then
  seconds_to_ready "$root/scripts/run-ide.sh" >/dev/null # configured and built before the timing
else
  first="$(seconds_to_ready "$root/scripts/run-ide.sh")"
  report "first start, no build folder" "$first" "$(seconds_to_ready "$root/build/src/app/quorbix_ide")"
fi
: >"$work/script"
: >"$work/direct"
for ((i = 0; i < runs; i++)); do
  seconds_to_ready "$root/build/src/app/quorbix_ide" >>"$work/direct"
  seconds_to_ready "$root/scripts/run-ide.sh" >>"$work/script"
done
report "warm, medians of $runs" "$(median <"$work/script")" "$(median <"$work/direct")"
