#!/usr/bin/env bash
# Installs, with apt-get, whatever the machine lacks of the packages below.
#   scripts/install-deps.sh             what the build and the tests need (all of it, or it fails)
#   scripts/install-deps.sh ide         what building and starting the IDE needs, and what its roads
#                                       need (board compilers, programmer tools); the IDE builds and
#                                       starts without the roads' packages, which it only names
#   scripts/install-deps.sh screenshot  and a virtual display with a small window manager, X input
#                                       and screen grabs (the walk through the IDE)
# The groups can be combined. apt-get runs as root, or through sudo where sudo works; without
# either, the script names the missing packages and the one command to run as root.
set -euo pipefail

# Building the IDE, its stand-in server and libraries: the stand-in keeps its data in SQLite
# through Qt's driver (libqt6sql6-sqlite) and SQLite's own interface for its backups
# (libsqlite3-dev), and derives password digests with OpenSSL's libcrypto (libssl-dev); the
# password mask reads texts with ICU's Unicode data (libicu-dev).
build=(
  cmake g++ gcc make
  qt6-base-dev qt6-serialport-dev libqscintilla2-qt6-dev libgl-dev
  libqt6sql6-sqlite libsqlite3-dev libssl-dev libicu-dev
  adwaita-icon-theme libqt6svg6
)
# The roads: the stand-in builds PC programs with gcc, AVR programs with gcc-avr and avr-libc,
# the ARM boards' with gcc-arm-none-eabi and newlib, each step inside bubblewrap; avrdude
# uploads to the AVR boards.
roads=(
  gcc-avr avr-libc binutils-avr
  gcc-arm-none-eabi libnewlib-arm-none-eabi
  bubblewrap avrdude
)
# The tests: clang with its sanitizer runtime, GoogleTest and Google Benchmark, and a simulated
# board (simavr) that avrdude uploads to.
tests=(clang-14 libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev simavr libsimavr-dev)
# The catalogue's other programmer tools, for the user's boards.
tools=(bossa-cli dfu-util mspdebug)
screenshot=(xvfb openbox xdotool imagemagick)

required=()
wanted=()
if [ $# -eq 0 ]; then
  required=("${build[@]}" "${roads[@]}" "${tests[@]}")
fi
for group in "$@"; do
  case "$group" in
    ide) required+=("${build[@]}"); wanted+=("${roads[@]}" "${tools[@]}") ;;
    screenshot) required+=("${screenshot[@]}") ;;
    *) echo "install-deps.sh: unknown group \"$group\" (ide, screenshot)" >&2; exit 2 ;;
  esac
done

missing_of() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
mapfile -t missing_required < <(missing_of "${required[@]}")
mapfile -t missing_wanted < <(missing_of "${wanted[@]}")
missing=("${missing_required[@]}" "${missing_wanted[@]}")
[ ${#missing[@]} -eq 0 ] && exit 0

# What the roads lose while a package is missing.
what_waits() {
  local p
  for p in "$@"; do
    case "$p" in
      gcc-avr|avr-libc|binutils-avr) echo "  $p: the stand-in cannot build for the AVR boards (Uno, Nano, Mega 2560...)" ;;
      gcc-arm-none-eabi|libnewlib-arm-none-eabi) echo "  $p: the stand-in cannot build for the ARM boards (Due, Maple)" ;;
      bubblewrap) echo "  $p: the stand-in on loopback builds without its sandbox" ;;
      avrdude) echo "  $p: no upload to an AVR board" ;;
      bossa-cli) echo "  $p: no upload to a Due (bossac)" ;;
      dfu-util) echo "  $p: no upload to a Maple (dfu-util)" ;;
      mspdebug) echo "  $p: no upload to a LaunchPad (mspdebug)" ;;
      *) echo "  $p" ;;
    esac
  done
}

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1 && sudo -v 2>/dev/null; then
    as_root=(sudo)
  else
    echo "These packages are missing: ${missing[*]}" >&2
    echo "Neither root nor a working sudo is here to install them. Run this one command as root" >&2
    echo "(su asks for root's password), then run this script again:" >&2
    echo "  su -c 'apt-get update && apt-get install -y --no-install-recommends ${missing[*]}'" >&2
    if [ ${#missing_required[@]} -gt 0 ]; then
      exit 1
    fi
    echo "Going on without them; until they are installed:" >&2
    what_waits "${missing_wanted[@]}" >&2
    exit 0
  fi
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
if [ ${#missing_required[@]} -gt 0 ]; then
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing_required[@]}"
fi
if [ ${#missing_wanted[@]} -gt 0 ] &&
   ! "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing_wanted[@]}"; then
  echo "Going on without ${missing_wanted[*]}; until they are installed:" >&2
  what_waits "${missing_wanted[@]}" >&2
fi
