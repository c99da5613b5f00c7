#!/usr/bin/env bash
# Installs, with apt-get, whatever the machine lacks of the packages below.
#   scripts/install-deps.sh             what the build and the tests need
#   scripts/install-deps.sh ide         and what the IDE's roads need by hand (uploading to a board)
#   scripts/install-deps.sh screenshot  and a virtual display with a small window manager, X input
#                                       and screen grabs (the walk through the IDE)
# The groups can be combined.
set -euo pipefail

# The build, the tests and the roads they drive: gcc builds PC programs, gcc-avr and avr-libc
# AVR programs, gcc-arm-none-eabi with newlib the ARM boards' (the stand-in server runs them);
# the tests upload with avrdude to a simulated board (simavr, libsimavr-dev); the stand-in keeps
# its data in SQLite through Qt's driver (libqt6sql6-sqlite) and SQLite's own interface for
# its backups (libsqlite3-dev); the password mask reads texts with ICU's Unicode data (libicu-dev).
packages=(
  cmake g++ gcc make clang-14 libclang-rt-14-dev
  qt6-base-dev qt6-serialport-dev libqscintilla2-qt6-dev libgl-dev
  libqt6sql6-sqlite libsqlite3-dev libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  adwaita-icon-theme libqt6svg6
  gcc-avr avr-libc binutils-avr
  gcc-arm-none-eabi libnewlib-arm-none-eabi
  bubblewrap
  avrdude simavr libsimavr-dev
)
for group in "$@"; do
  case "$group" in
    # The other programmer tools of the catalogue, for the user's boards.
    ide) packages+=(bossa-cli dfu-util mspdebug) ;;
    screenshot) packages+=(xvfb openbox xdotool imagemagick) ;;
    *) echo "install-deps.sh: unknown group \"$group\" (ide, screenshot)" >&2; exit 2 ;;
  esac
done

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
