#!/usr/bin/env bash
# Walks the README's "A first project" road through the IDE as a user does, with real X input
# (xdotool) under a virtual display (Xvfb) and a window manager (openbox, when present), in a
# data folder of its own, and saves a screenshot of every step:
#   register, log in, click the server and the account in the explorer's tree, make a folder,
#   New Project, add a target, edit main.c, Build All, Run, the server's Properties > Edit >
#   Save && Close, a board's Properties > Edit > Cancel Changes, Esc during a build from the
#   editor, the Uno's COM Port (a terminal refused, a free pseudo-terminal taken), close the
#   project, Logout, Quit; then start again, log in, open the project and find the edit kept,
#   and open it again, which brings its window to the front.
#   On the way: Ctrl+V, Shift+Insert and the popup menu's Paste in a New Item window's
#   Description while the clipboard holds nothing, a second server whose Properties open beside
#   the first server's, the account's Properties > Edit > Change E-Mail Address typed with Tab
#   from the address to its confirmation, the member list and the log, the editor's local
#   syntax check from its popup menu, a search that finds nothing, and the explorer's title
#   once a Logout took the selected folder.
#
#   scripts/walk-first-project.sh [screenshot folder]      (default build/walk-first-project)
#
# QUORBIX_IDE names the IDE's executable to walk (by default the script builds one in build/,
# as scripts/run-ide.sh does). The IDE runs its own build server on 127.0.0.1:55544: nothing
# else on the machine may hold that port (as root, `unshare -n` with the loopback up gives the
# walk a network of its own). The clicks land where the windows put their parts
# with the default fonts of a Debian desktop on a 1600x1000 screen; look at the screenshots
# when a step goes astray.
set -euo pipefail
cd "$(dirname "$0")/.."
shots="$(realpath -m "${1:-build/walk-first-project}")"
scripts/install-deps.sh screenshot

ide="${QUORBIX_IDE:-}"
if [ -z "$ide" ]; then
  scripts/build-ide.sh
  ide=build/src/app/quorbix_ide
fi
ide="$(realpath "$ide")"

data="$(mktemp -d)"
mkdir -p "$shots" "$data/run"
chmod 700 "$data/run"
rm -f "$shots"/*.png
export HOME="$data" XDG_DATA_HOME="$data/.local/share" XDG_CONFIG_HOME="$data/.config" \
  XDG_CACHE_HOME="$data/.cache" XDG_RUNTIME_DIR="$data/run" QT_QPA_PLATFORM=xcb
log="$shots/ide.log"
: >"$log"
# A sanitizer build of the IDE (QUORBIX_IDE=build-tests/...) reports at its exit what the
# system's D-Bus library keeps under X; that is not the IDE's, and would fail the walk.
printf 'leak:libdbus-1.so\n' >"$data/lsan.supp"
export LSAN_OPTIONS="suppressions=$data/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

pids=()
ide_pid=
cleanup() {
  [ -n "$ide_pid" ] && kill "$ide_pid" 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$data"
}
trap cleanup EXIT

exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
pids+=("$!")
read -r -t 10 display <&"$display_fd"
export DISPLAY=":$display"
if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  pids+=("$!")
  sleep 1 # the window manager takes the display
fi

step=0
fail() {
  echo "walk: $*" >&2
  shot failed || true
  echo "walk: the screenshots are in $shots; the IDE's output in $log" >&2
  exit 1
}
# A picture of the whole screen, numbered in the walk's order.
shot() {
  step=$((step + 1))
  import -window root "$(printf '%s/%02d-%s.png' "$shots" "$step" "$1")"
}
alive() { kill -0 "$ide_pid" 2>/dev/null || fail "the IDE ended during: $1"; }
# The id of the newest window whose name matches, once there is one.
window() {
  local id
  for _ in $(seq 100); do
    id="$(xdotool search --name "$1" 2>/dev/null | tail -1)" && [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.2
  done
  fail "no window \"$1\""
}
# Waits until the active window's name matches; its id.
active() {
  local id
  for _ in $(seq 150); do
    id="$(xdotool getactivewindow 2>/dev/null)" &&
      xdotool getwindowname "$id" 2>/dev/null | grep -qE "$1" && { echo "$id"; return; }
    sleep 0.2
  done
  fail "the active window is not \"$1\" but \"$(xdotool getactivewindow getwindowname 2>/dev/null)\""
}
await() { active "$1" >/dev/null; }
# Clicks in a window, at a place given from its top-left corner (inside its frame), or from its
# bottom-left corner when the second number is negative; a third argument names the button
# (3 the right one) and a fourth asks for a double click.
click() {
  local y="$3"
  if [ "$y" -lt 0 ]; then
    y=$(($(xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p') + y))
  fi
  xdotool mousemove --window "$1" "$2" "$y"
  sleep 0.2
  xdotool click --repeat "${5:-1}" --delay 120 "${4:-1}"
  sleep 0.8
}
key() { xdotool key --delay 80 "$@"; sleep 0.6; }
typein() { xdotool type --delay 40 "$1"; sleep 0.3; }
raise() { xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true; sleep 0.5; }
# The explorer's tree: the row and the level of a node give its place (the top-level node is
# row 0, level 0).
row_y() { echo $((142 + 18 * $1)); }
tree_click() { click "$explorer" $((75 + 20 * $2)) "$(row_y "$1")" "${3:-1}"; }
tree_open() { click "$explorer" $((13 + 20 * $2)) "$(row_y "$1")"; }
# A row of the explorer's list, counted from 0.
list_click() { click "$explorer" 360 $((187 + 18 * $1)) "${2:-1}" "${3:-1}"; }

start_ide() {
  "$ide" >>"$log" 2>&1 &
  ide_pid=$!
  main="$(window '^quorbix IDE v')"
  explorer="$(window '^nuvels')"
  sleep 2
  alive "the start"
  raise "$explorer"
}
# Opens the File menu of the window with Alt+F and runs its last entry (Close Project, Quit).
last_file_entry() {
  raise "$1"
  key alt+f
  key Up Return
}

start_ide
shot started

# Nuvels > New Nuvel: pasting an empty clipboard into the Description changes nothing (the
# display's clipboard has no owner yet), by key and through the box's popup menu.
click "$explorer" 61 27
click "$explorer" 64 84
new_item="$(active '^New Item')"
click "$new_item" 256 -451
key ctrl+v
key shift+Insert
click "$new_item" 256 -440 3
shot empty_clipboard_paste
alive "pasting an empty clipboard"
key Escape
key Escape
await '^nuvels'

# A second server through New Nuvel (the public server's address with the port 55545), then
# both servers' Properties: the second viewer opens beside the first, not over it.
click "$explorer" 61 27
click "$explorer" 64 84
new_item="$(active '^New Item')"
click "$new_item" 311 -177
key ctrl+a
typein 55545
click "$new_item" 209 -15
await '^nuvels'
shot second_server
tree_click 1 1 3
key Down Right Return
first_viewer="$(active '^Displaying : tcp:127.0.0.1:55544')"
sleep 1 # the viewer comes forward once more a moment after it opens
raise "$explorer"
xdotool windowraise "$explorer"
sleep 0.5
tree_click 2 1 3
key Down Right Return
second_viewer="$(active '^Displaying : tcp:127.0.0.1:55545')"
shot two_server_viewers
place() { xdotool getwindowgeometry "$1" | sed -n 's/.*Position: \([0-9]*,[0-9]*\).*/\1/p'; }
[ "$(place "$first_viewer")" != "$(place "$second_viewer")" ] ||
  fail "the second server's Properties opened over the first's, at $(place "$first_viewer")"
click "$second_viewer" 217 -17
raise "$first_viewer"
click "$first_viewer" 217 -17
raise "$explorer"
# The first server again for the toolbar's Login, then the group, which leaves the combo so.
tree_click 1 1
tree_click 0 0

# Register through the login window's wizard, then log in with the password the server mailed.
click "$explorer" 90 26
await '^Login or register'
shot login_window
key alt+r
await '^Registration'
typein walker
key Return
typein walker@example.org
key Tab
typein walker@example.org
shot registration
key Return
await '^Information'
shot registered
key Return
await '^Login or register'
mail="$(grep -l 'User name: walker' "$XDG_DATA_HOME"/quorbix_ide/nuvel_server/outbox/*.txt | tail -1)"
password="$(sed -n 's/^Password: \([^[:space:]]*\).*/\1/p' "$mail")"
[ -n "$password" ] || fail "no password mailed"
key Tab
typein "$password"
key alt+l
await '^nuvels'
sleep 3
alive "the login"
shot logged_in

# The server and the account, clicked in the tree: the path, the list and the commands follow.
tree_click 1 1
shot server_clicked
tree_open 1 1
tree_open 2 2
tree_click 3 3
alive "the clicks in the tree"
shot account_clicked

# The account's Properties > Edit > Registration > Change E-Mail Address: the address box has
# the keys, Tab takes them to the confirmation, Enter sends the new address.
tree_click 3 3 3
key Down Right Return
viewer="$(active '^Displaying : walker')"
click "$viewer" 70 -17
editor="$(active '^Editing : walker')"
click "$editor" 120 16
click "$editor" 106 124
await '^Modify E-Mail Address'
key ctrl+a
typein walker@example.net
key Tab
typein walker@example.net
shot email_typed
key Return
await '^Editing : walker'
sleep 1
shot email_changed
click "$editor" 70 -17
viewer="$(active '^Displaying : walker')"
click "$viewer" 217 -17
raise "$explorer"

# The server's member list (Nuvel Admin: the first member of a server on loopback administers
# it), then the log (the main window's Help > Log) with the login's lines.
tree_click 1 1
click "$explorer" 376 26
await '^Nuvel Member Admin'
sleep 1
shot member_list
key Escape
await '^tcp'
raise "$main"
click "$main" 54 8
key Down Down Down Return
await '^Quorbix IDE : Log window'
shot log_window
raise "$explorer"

# A folder in my_folders through its node's popup: New item.
tree_open 3 3
tree_click 4 4 3
shot folder_popup
key n
await '^New Item'
typein sketches
shot new_folder
key Return
await '^my_folders'
shot folder_made

# New Project: the template chosen with a double click, the title typed.
click "$explorer" 53 78
chooser="$(active '^Select from list : project_templates')"
shot templates
click "$chooser" 92 131 1 2
await '^Project Title'
typein hello
key Return
project="$(active '^hello')"
sleep 2
alive "New Project"
shot project_window

# A target for this PC through the targets panel's More.. > New and the board chooser.
click "$project" 173 57
key n
chooser="$(active '^Select from list : boards')"
click "$chooser" 92 204 1 2
await 'hello : This PC'
shot target_added

# main.c edited: a click before the greeting, Shift+End, the line typed over.
click "$project" 376 141
key shift+End
typein 'Walked by xdotool\n");'
shot main_c_edited

# Build All (Ctrl+Shift+F9), then Run (F9): the program prints into the output panel.
key ctrl+shift+F9
sleep 8
alive "Build All"
shot built
key F9
sleep 5
alive "Run"
shot run

# The editor's own syntax check from its popup menu (its last entry): without grammar tables
# the page's message list says why.
click "$project" 573 273 3
key Up Return
sleep 2
alive "the local syntax check"
shot local_syntax_check
if xdotool getactivewindow getwindowname 2>/dev/null | grep -qE '^(Error|Information)'; then key Return; fi

# A search that finds nothing, from the Search tab: it beeps and says so.
click "$project" 161 472
key alt+i
typein 'no such text'
key F3
sleep 1
shot search_not_found
alive "the search"

# The server's Properties > Edit: "Show Configurations In Explorer" ticked, Save && Close.
raise "$explorer"
tree_click 1 1 3
key Down Right Return
viewer="$(active '^Displaying : tcp')"
shot server_viewer
click "$viewer" 70 -17
await '^Information'
key Return
editor="$(active '^Editing : tcp')"
click "$editor" 34 -69
shot server_editor
click "$editor" 349 -17
await '^tcp'
sleep 1
alive "the server's Save && Close"
shot configurations_shown

# A board's Properties > Edit > Cancel Changes, then Close.
tree_open 2 2
tree_click 4 3
shot boards
list_click 7 3
key Down Right Return
viewer="$(active '^Displaying : Uno')"
shot board_viewer
click "$viewer" 70 -17
editor="$(active '^Editing : Uno')"
shot board_editor
click "$editor" 70 -17
viewer="$(active '^Displaying : Uno')"
alive "the board's Cancel Changes"
shot board_viewer_again
click "$viewer" 217 -17
sleep 1

# Esc during a build, pressed in the editor: a second target (Uno), Build All, Esc at once.
raise "$project"
click "$project" 173 57
key n
chooser="$(active '^Select from list : boards')"
click "$chooser" 92 222 1 2
await 'hello : Uno'
click "$project" 501 150
xdotool key ctrl+shift+F9 Escape
sleep 8
alive "Esc during Build All"
shot build_stopped

# The Uno's COM Port (More.. > COM Port): the terminal /dev/tty is refused on OK with the
# uploads' words, a free pseudo-terminal (one nobody holds as a session's terminal, as a
# simulator's) is taken and shows beside the target's name.
free_pty_file="$data/free_pty"
python3 -c 'import os, pty, sys, time
master, slave = pty.openpty()
open(sys.argv[1], "w").write(os.ttyname(slave))
time.sleep(600)' "$free_pty_file" &
pids+=("$!")
for _ in $(seq 50); do [ -s "$free_pty_file" ] && break; sleep 0.2; done
[ -s "$free_pty_file" ] || fail "no free pseudo-terminal"
free_pty="$(cat "$free_pty_file")"
click "$project" 173 57
key r r Return # the second entry with the key R: Run, then COM Port
await '^Select Com Port'
typein /dev/tty
key Return
await '^Information'
shot com_port_refused
key Return
await '^Select Com Port'
key ctrl+a
typein "$free_pty"
key Return
await 'hello : Uno'
sleep 1
alive "the COM port"
shot com_port_taken

# Close Project (saved when asked), Logout, Quit.
last_file_entry "$project"
await '^Project Modified'
shot save_project
key alt+y
sleep 2
alive "Close Project"
raise "$explorer"
click "$explorer" 155 78
await '^Confirm'
shot logout
key Return
sleep 2
alive "Logout"
shot logged_out
last_file_entry "$main"
await '^Confirm'
shot quit
key Return
for _ in $(seq 100); do kill -0 "$ide_pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$ide_pid" 2>/dev/null && fail "the IDE did not end after Quit"
wait "$ide_pid" || fail "the IDE ended with status $?"
ide_pid=
shot quit_done

# Start again: log in, open the project from the explorer and find the edit kept.
start_ide
shot started_again
click "$explorer" 90 26
await '^Login or register'
typein walker
key Tab
typein "$password"
key alt+l
await '^nuvels'
sleep 3
alive "the second login"
tree_click 1 1
tree_open 1 1
tree_open 3 2
tree_open 4 3
tree_open 5 4
tree_click 6 5
shot project_folder
list_click 0 1 2
project="$(active 'hello : ')"
sleep 2
alive "opening the project"
shot project_opened_again
text="$(find "$XDG_DATA_HOME/quorbix_ide/nuvel_server" -path '*hello*' -name main.c -exec cat {} +)"
grep -q 'Walked by xdotool' <<<"$text" || fail "the edit of main.c was not kept"
# Opened again from the explorer while it is open, the project's window comes to the front: no
# second window.
raise "$explorer"
list_click 0 1 2
await 'hello : '
[ "$(xdotool search --name '^hello : ' | wc -l)" -eq 1 ] || fail "the open project opened in a second window"
shot project_brought_forward
last_file_entry "$project"
sleep 2
raise "$explorer"
click "$explorer" 155 78
await '^Confirm'
key Return
sleep 2
# The Logout took the selected folder with the account: the title names no node any more.
title="$(xdotool getwindowname "$explorer")"
shot logged_out_again
[[ "$title" == "Nuvel Surfer"* ]] || fail "the explorer's title after Logout is \"$title\""
last_file_entry "$main"
await '^Confirm'
key Return
for _ in $(seq 100); do kill -0 "$ide_pid" 2>/dev/null || break; sleep 0.2; done
wait "$ide_pid" || fail "the IDE ended with status $?"
ide_pid=
echo "walk: the road ran to its end; the screenshots are in $shots"
