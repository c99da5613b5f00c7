#!/usr/bin/env bash
# Renders the project window of a PC project into docs/project-window.png for the README:
# under a virtual display (Xvfb) with a small window manager (openbox) when they are there,
# offscreen (the window without its frame) otherwise.
#   scripts/screenshot-project-window.sh [picture.png]
set -euo pipefail
cd "$(dirname "$0")/.."
picture="$(realpath -m "${1:-docs/project-window.png}")"
scripts/install-deps.sh screenshot || echo "No virtual display could be installed: rendering offscreen." >&2

cmake -S . -B build-screenshot -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORBIX_BUILD_TESTS=ON >/dev/null
cmake --build build-screenshot -j"$(nproc)" --target project_window_picture

pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT

if command -v Xvfb >/dev/null; then
  exec {display_fd}<> <(:)
  Xvfb -displayfd "$display_fd" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=("$!")
  read -r -t 10 display <&"$display_fd"
  export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
  if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    pids+=("$!")
    sleep 1 # the window manager takes the display
  fi
else
  export QT_QPA_PLATFORM=offscreen
fi

mkdir -p "$(dirname "$picture")"
PROJECT_WINDOW_PNG="$picture" build-screenshot/tests/ui/project_window_picture
echo "Written: $picture"
