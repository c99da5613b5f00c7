#!/usr/bin/env bash
# Installs, with apt-get, whatever the build and the tests need that the machine lacks.
set -euo pipefail

packages=(
  cmake g++ make clang-14 libclang-rt-14-dev
  qt6-base-dev qt6-serialport-dev libqscintilla2-qt6-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  adwaita-icon-theme libqt6svg6
  gcc-avr avr-libc binutils-avr
  bubblewrap
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
