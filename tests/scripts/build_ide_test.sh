#!/usr/bin/env bash
# scripts/build-ide.sh on a small checkout of the test's own (a few C programs named as the IDE's
# run-time targets, and a target that does not compile, which the script must leave out): it
# configures a folder once, rebuilds a changed source, lets CMake re-run itself for a changed
# CMakeLists, and configures afresh a folder copied from another checkout or made by make.
#   build_ide_test.sh <scripts folder> <case>
set -euo pipefail
scripts="$1"
case_name="$2"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
checkout="$work/checkout"
mkdir -p "$checkout/scripts"
cp "$scripts/build-ide.sh" "$checkout/scripts/"
cat >"$checkout/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(small C)
# Counts the configure runs, the ones a build starts by itself included.
file(APPEND ${CMAKE_BINARY_DIR}/configure-runs "run\n")
add_executable(quorbix_ide main.c)
add_executable(quorbix_reaper main.c)
add_library(nuvel_library SHARED library.c)
add_library(bootloaders SHARED library.c)
add_executable(left_out left_out.c)
CMAKE
echo 'int main(void) { return 3; }' >"$checkout/main.c"
echo 'int library(void) { return 1; }' >"$checkout/library.c"
echo 'this does not compile' >"$checkout/left_out.c"

fail() { echo "FAILED: $*" >&2; exit 1; }
build() { "$1/scripts/build-ide.sh" >"$work/output" 2>&1 || { cat "$work/output" >&2; fail "the build failed"; }; }
configure_runs() { wc -l <"$1/build/configure-runs"; }
expect_configure_runs() {
  [ "$(configure_runs "$1")" -eq "$2" ] || fail "configured $(configure_runs "$1") times, expected $2"
}
expect_exit_code() {
  local code=0
  "$1/build/quorbix_ide" || code=$?
  [ "$code" -eq "$2" ] || fail "the program ends with $code, expected $2"
}

case "$case_name" in
  configures_once_and_rebuilds_what_changed)
    build "$checkout"
    expect_configure_runs "$checkout" 1
    expect_exit_code "$checkout" 3
    for file in quorbix_reaper libnuvel_library.so libbootloaders.so; do
      [ -e "$checkout/build/$file" ] || fail "$file was not built"
    done
    build "$checkout"
    expect_configure_runs "$checkout" 1
    echo 'int main(void) { return 4; }' >"$checkout/main.c"
    build "$checkout"
    expect_configure_runs "$checkout" 1
    expect_exit_code "$checkout" 4
    echo 'add_executable(quorbix_more main.c)' >>"$checkout/CMakeLists.txt"
    build "$checkout"
    expect_configure_runs "$checkout" 2
    ;;
  copied_checkout_is_configured_for_itself)
    build "$checkout"
    cp -a "$checkout" "$work/copy"
    echo 'int main(void) { return 5; }' >"$work/copy/main.c"
    build "$work/copy"
    expect_configure_runs "$work/copy" 2
    expect_exit_code "$work/copy" 5
    expect_exit_code "$checkout" 3
    ;;
  folder_made_with_make_moves_to_ninja)
    command -v ninja >/dev/null 2>&1 || { echo "Ninja is not installed"; exit 77; }
    cmake -S "$checkout" -B "$checkout/build" -G "Unix Makefiles" >/dev/null
    build "$checkout"
    [ -f "$checkout/build/build.ninja" ] || fail "the folder was not configured for Ninja"
    expect_exit_code "$checkout" 3
    ;;
  *)
    echo "build_ide_test.sh: unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "$case_name: passed"
