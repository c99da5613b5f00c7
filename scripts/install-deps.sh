#!/usr/bin/env bash
# Installs, with apt-get, whatever the machine lacks of the packages below.
#   scripts/install-deps.sh             what the build and the tests need (all of it, or it fails)
#   scripts/install-deps.sh ide         what building and starting the IDE needs, what its roads
#                                       need (board compilers, programmer tools) and Ninja; the IDE
#                                       builds and starts without the roads' packages and Ninja,
#                                       which it only names
#   scripts/install-deps.sh screenshot  and a virtual display with a small window manager, X input
#                                       and screen grabs (the walk through the IDE)
# The groups can be combined. apt-get runs as root, or through sudo where sudo works; without
# either, the script names the missing packages and the one command to run as root.
# One of those that a start already offered and that is still missing (the user removed it, left
# it out of the command, or it could not be installed) is named in one line at later starts; it
# sends no start to apt-get or sudo again. The packages offered are kept, one a line, in
# ${XDG_STATE_HOME:-~/.local/state}/quorbix_ide/packages-offered.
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
# Ninja, with which a build that finds nothing to do takes a fraction of a second (make takes
# seconds); the IDE builds with make without it.
quick_builds=(ninja-build)
# The tests: clang with its sanitizer runtime, GoogleTest and Google Benchmark, a simulated
# board (simavr) that avrdude uploads to, and Ninja, which the IDE's build script moves to.
tests=(clang-14 libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev simavr libsimavr-dev
  "${quick_builds[@]}")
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
    ide) required+=("${build[@]}"); wanted+=("${roads[@]}" "${tools[@]}" "${quick_builds[@]}") ;;
    screenshot) required+=("${screenshot[@]}") ;;
    *) echo "install-deps.sh: unknown group \"$group\" (ide, screenshot)" >&2; exit 2 ;;
  esac
done

# One query of the package database for all of them (each dpkg-query reads the whole database).
declare -A installed=()
if [ $((${#required[@]} + ${#wanted[@]})) -gt 0 ]; then
  while read -r package state; do
    if [ "$state" = installed ]; then installed[$package]=1; fi
  done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${required[@]}" "${wanted[@]}" 2>/dev/null || true)
fi
missing_of() {
  local p
  for p in "$@"; do
    [ -n "${installed[$p]:-}" ] || echo "$p"
  done
}
mapfile -t missing_required < <(missing_of "${required[@]}")
mapfile -t missing_wanted < <(missing_of "${wanted[@]}")
[ $((${#missing_required[@]} + ${#missing_wanted[@]})) -eq 0 ] && exit 0

# The packages the IDE goes without that an earlier start offered stay as the user left them.
state_home="${XDG_STATE_HOME:-${HOME:+$HOME/.local/state}}"
offered_file="${state_home:+$state_home/quorbix_ide/packages-offered}"
declare -A offered=()
if [ -n "$offered_file" ] && [ -f "$offered_file" ]; then
  while read -r package; do
    if [ -n "$package" ]; then offered[$package]=1; fi
  done <"$offered_file"
fi
declined=()
new_wanted=()
for p in "${missing_wanted[@]}"; do
  if [ -n "${offered[$p]:-}" ]; then declined+=("$p"); else new_wanted+=("$p"); fi
done
if [ ${#declined[@]} -gt 0 ]; then
  echo "Going on without ${declined[*]} (as root, apt-get install -y --no-install-recommends ${declined[*]} installs them)." >&2
fi
missing=("${missing_required[@]}" "${new_wanted[@]}")
[ ${#missing[@]} -eq 0 ] && exit 0
if [ -n "$offered_file" ] && [ ${#new_wanted[@]} -gt 0 ]; then
  { mkdir -p "$(dirname "$offered_file")" && printf '%s\n' "${new_wanted[@]}" >>"$offered_file"; } 2>/dev/null ||
    echo "install-deps.sh: could not note the offer in $offered_file" >&2
fi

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
      ninja-build) echo "  $p: the IDE builds with make, which takes seconds to find nothing to do" ;;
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
    what_waits "${new_wanted[@]}" >&2
    exit 0
  fi
fi
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing_required[@]} -gt 0 ]; then
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing_required[@]}"
fi
# Neither an update nor an install that fails stops a start for the packages the IDE goes without.
install_wanted() {
  if [ ${#missing_required[@]} -eq 0 ]; then
    "${as_root[@]}" apt-get update -qq || return
  fi
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${new_wanted[@]}"
}
if [ ${#new_wanted[@]} -gt 0 ] && ! install_wanted; then
  echo "Going on without ${new_wanted[*]}; until they are installed:" >&2
  what_waits "${new_wanted[@]}" >&2
fi
