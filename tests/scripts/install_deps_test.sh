#!/usr/bin/env bash
# scripts/install-deps.sh against a package database and apt-get of the test's own: the machine's
# packages cannot be removed for a test. dpkg-query answers from $fake/missing (lines "package
# state"; "unknown" for a package the database never saw, any other package is installed),
# apt-get and sudo write their command lines to $fake/calls, and id tells the user id the case
# chose. Each case runs the script as a start would, once or twice.
#   install_deps_test.sh <scripts folder> <case>
set -euo pipefail
scripts="$1"
case_name="$2"

fake="$(mktemp -d)"
trap 'rm -rf "$fake"' EXIT
mkdir -p "$fake/bin" "$fake/home"
: >"$fake/missing"
: >"$fake/calls"

cat >"$fake/bin/dpkg-query" <<'SHIM'
#!/usr/bin/env bash
echo "dpkg-query" >>"$FAKE/calls"
shift 2 # -W -f=...
status=0
for p in "$@"; do
  state="$(awk -v p="$p" '$1 == p { s = $2 } END { print s }' "$FAKE/missing")"
  case "$state" in
    "") echo "$p installed" ;;
    unknown) echo "dpkg-query: no packages found matching $p" >&2; status=1 ;;
    *) echo "$p $state" ;;
  esac
done
exit $status
SHIM
cat >"$fake/bin/apt-get" <<'SHIM'
#!/usr/bin/env bash
echo "apt-get $*" >>"$FAKE/calls"
[ -e "$FAKE/apt-fails" ] && exit 100
if [ "$1" = install ]; then
  for p in "$@"; do
    case "$p" in -*|install) ;; *) echo "$p installed-now" >>"$FAKE/installed" ;; esac
  done
  # What apt-get installed is no longer missing.
  if [ -e "$FAKE/installed" ]; then
    grep -v -F -w -f <(cut -d' ' -f1 "$FAKE/installed") "$FAKE/missing" >"$FAKE/missing.new" || true
    mv "$FAKE/missing.new" "$FAKE/missing"
  fi
fi
SHIM
cat >"$fake/bin/sudo" <<'SHIM'
#!/usr/bin/env bash
echo "sudo $*" >>"$FAKE/calls"
[ -e "$FAKE/sudo-works" ] || exit 1
[ "$1" = -v ] && exit 0
exec "$@"
SHIM
cat >"$fake/bin/id" <<'SHIM'
#!/usr/bin/env bash
if [ "${1:-}" = -u ]; then echo "$FAKE_UID"; else exec /usr/bin/id "$@"; fi
SHIM
chmod +x "$fake/bin/"*

export FAKE="$fake" PATH="$fake/bin:$PATH" HOME="$fake/home" FAKE_UID=0
unset XDG_STATE_HOME

status=0
start() {
  : >"$fake/calls"
  set +e
  "$scripts/install-deps.sh" "$@" 2>"$fake/stderr"
  status=$?
  set -e
}
fail() {
  echo "FAILED: $*" >&2
  echo "--- calls:" >&2; cat "$fake/calls" >&2
  echo "--- standard error:" >&2; cat "$fake/stderr" >&2
  exit 1
}
expect_status() { [ "$status" -eq "$1" ] || fail "exit status $status, expected $1"; }
expect_calls() {
  local expected
  expected="$(printf '%s\n' "$@")"
  [ "$(cat "$fake/calls")" = "$expected" ] || fail "calls differ, expected:"$'\n'"$expected"
}
expect_said() { grep -q -F -- "$1" "$fake/stderr" || fail "standard error lacks: $1"; }
expect_lines_said() { [ "$(wc -l <"$fake/stderr")" -eq "$1" ] || fail "standard error has not $1 lines"; }
remove() { echo "$1 config-files" >>"$fake/missing"; }

case "$case_name" in
  all_installed_is_one_query)
    # Every package of every group is looked up in one query, and nothing else runs.
    start ide screenshot
    expect_status 0
    expect_calls dpkg-query
    expect_lines_said 0
    ;;
  removed_package_counts_as_missing)
    # A package removed but for its configuration files is missing; one never seen is too.
    remove cmake
    echo "qt6-base-dev unknown" >>"$fake/missing"
    start
    expect_status 0
    expect_calls dpkg-query "apt-get update -qq" "apt-get install -y -qq --no-install-recommends cmake qt6-base-dev"
    ;;
  root_offers_a_road_package_once)
    # Root installs a missing tool; once the user removed it, later starts leave it out and say
    # so in one line, without apt-get.
    remove bossa-cli
    start ide
    expect_status 0
    expect_calls dpkg-query "apt-get update -qq" "apt-get install -y -qq --no-install-recommends bossa-cli"
    remove bossa-cli
    start ide
    expect_status 0
    expect_calls dpkg-query
    expect_lines_said 1
    expect_said "Going on without bossa-cli (as root, apt-get install -y --no-install-recommends bossa-cli installs them)."
    # Another tool missing later is offered on its own.
    remove dfu-util
    start ide
    expect_calls dpkg-query "apt-get update -qq" "apt-get install -y -qq --no-install-recommends dfu-util"
    ;;
  road_package_that_fails_to_install_does_not_stop_a_start)
    # Neither a failing update nor a failing install of a road's package stops the start.
    remove avrdude
    touch "$fake/apt-fails"
    start ide
    expect_status 0
    expect_calls dpkg-query "apt-get update -qq"
    expect_said "Going on without avrdude; until they are installed:"
    expect_said "avrdude: no upload to an AVR board"
    start ide
    expect_status 0
    expect_calls dpkg-query
    ;;
  required_and_road_packages_share_one_update)
    remove g++
    remove gcc-avr
    start ide
    expect_status 0
    expect_calls dpkg-query "apt-get update -qq" "apt-get install -y -qq --no-install-recommends g++" \
      "apt-get install -y -qq --no-install-recommends gcc-avr"
    ;;
  user_without_sudo_is_told_the_command)
    # A normal user without sudo: the missing packages and the one command to run as root; the
    # start goes on when only the roads' packages are missing, and later starts ask sudo no more.
    FAKE_UID=1000
    remove gcc-arm-none-eabi
    remove ninja-build
    start ide
    expect_status 0
    expect_calls dpkg-query "sudo -v"
    expect_said "These packages are missing: gcc-arm-none-eabi ninja-build"
    expect_said "  su -c 'apt-get update && apt-get install -y --no-install-recommends gcc-arm-none-eabi ninja-build'"
    expect_said "gcc-arm-none-eabi: the stand-in cannot build for the ARM boards (Due, Maple)"
    start ide
    expect_status 0
    expect_calls dpkg-query
    expect_said "Going on without gcc-arm-none-eabi ninja-build (as root, apt-get install"
    ;;
  user_without_sudo_stops_for_a_build_package)
    FAKE_UID=1000
    remove mspdebug
    start ide
    remove libssl-dev
    start ide
    expect_status 1
    expect_calls dpkg-query "sudo -v"
    expect_said "These packages are missing: libssl-dev"
    expect_said "  su -c 'apt-get update && apt-get install -y --no-install-recommends libssl-dev'"
    expect_said "Going on without mspdebug"
    ;;
  user_with_sudo_installs_through_it)
    FAKE_UID=1000
    touch "$fake/sudo-works"
    remove bubblewrap
    start ide
    expect_status 0
    expect_calls dpkg-query "sudo -v" "sudo apt-get update -qq" "apt-get update -qq" \
      "sudo apt-get install -y -qq --no-install-recommends bubblewrap" \
      "apt-get install -y -qq --no-install-recommends bubblewrap"
    ;;
  *)
    echo "install_deps_test.sh: unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "$case_name: passed"
