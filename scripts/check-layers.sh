#!/usr/bin/env bash
# Checks that no source file includes a header of a layer above its own. Every folder of src/
# and standin/ has a rule: the include paths its files may use. A header of the file's own
# folder may always be included by its bare name. A folder without a rule is an error too, so
# that a new folder gets its place in the order.
#
# The IDE's layers, lowest first (each may use the ones before it):
#   tables <- protocol <- model <- server <- project <- ui <- app
# Inside ui, by window family:
#   parsers <- common <- views, source <- editors <- account, project <- shell
# The bootloader library (bootloaders/) uses the tables and the tool runner of project/ only.
# The reaper (reaper/) is a program of its own that uses nothing of the project.
# The stand-in server uses no IDE code but the tables library; inside it:
#   core (standin/) <- common <- storage (which uses the tables too) <- accounts; common <- handlers;
#   catalogue <- build <- handlers;
#   service puts them together; library and the program (main.cpp) sit on top.
#
# Usage: check-layers.sh [source root]   (default: the repository holding this script)
set -euo pipefail

root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

# Include paths as extended regular expressions.
tables='tables/'
protocol="$tables|protocol/"
model="$protocol|model/"
server="$model|server/"
project="$server|project/"
parsers="$project|ui/parsers/"
ui_common="$parsers|ui/common/"
ui_views="$ui_common|ui/views/"
ui_source="$ui_common|ui/source/"
ui_editors="$ui_views|ui/source/|ui/editors/"
ui_account="$ui_editors|ui/account/"
ui_project="$ui_editors|ui/project/"
ui="$ui_account|ui/project/|ui/shell/"
app="$ui|app/"
core='standin/[^/]+$'
common="$core|standin/common/"
storage="$common|$tables|standin/storage/"
catalogue="$tables|standin/catalogue/"
build="$catalogue|standin/build/"
all_standin="$tables|standin/"
tool_runner="$tables|project/(command_template|piped_process|port_name|tool_location|tool_port|upload_arguments|upload_file)\.h$"

allowed_for() {
  case "$1" in
    src/tables) echo "$tables" ;;
    src/protocol) echo "$protocol" ;;
    src/model | src/model/catalogue | src/model/libraries) echo "$model" ;;
    src/server) echo "$server" ;;
    src/project) echo "$project" ;;
    src/ui/parsers) echo "$parsers" ;;
    src/ui/common) echo "$ui_common" ;;
    src/ui/views) echo "$ui_views" ;;
    src/ui/source) echo "$ui_source" ;;
    src/ui/editors) echo "$ui_editors" ;;
    src/ui/account) echo "$ui_account" ;;
    src/ui/project) echo "$ui_project" ;;
    src/ui/shell) echo "$ui" ;;
    src/app) echo "$app" ;;
    bootloaders) echo "$tool_runner" ;;
    reaper) echo 'reaper/' ;;
    standin) echo "$core" ;;
    standin/common) echo "$common" ;;
    standin/storage) echo "$storage" ;;
    standin/catalogue) echo "$catalogue" ;;
    standin/build) echo "$build" ;;
    standin/accounts) echo "$storage|$catalogue|standin/accounts/" ;;
    standin/handlers) echo "$common|$build|standin/handlers/" ;;
    standin/service | standin/library) echo "$all_standin" ;;
    *) return 1 ;;
  esac
}

files=()
for top in src standin bootloaders reaper; do
  [ -d "$top" ] || continue
  while IFS= read -r file; do
    files+=("$file")
  done < <(find "$top" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
done

failures=0
report() {
  echo "$1"
  failures=$((failures + 1))
}

# The rule of each file; a file whose folder has none is reported.
declare -A rule_of
for file in "${files[@]}"; do
  if [ "$file" = standin/main.cpp ]; then
    rule_of[$file]="$all_standin"
  elif rule="$(allowed_for "${file%/*}")"; then
    rule_of[$file]="$rule"
  else
    report "$file: its folder has no layer rule in scripts/check-layers.sh"
  fi
done

# Every quoted include, as file:line:text.
while IFS=: read -r file line text; do
  folder="${file%/*}"
  allowed="${rule_of[$file]:-}"
  [ -n "$allowed" ] || continue
  header="${text#*\"}"
  header="${header%%\"*}"
  if [[ "$header" != */* && -e "$folder/$header" ]]; then
    continue # a header of the file's own folder
  fi
  [[ "$header" =~ ^($allowed) ]] || report "$file:$line: includes \"$header\", which $folder may not use"
done < <([ ${#files[@]} -eq 0 ] || grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "${files[@]}")

if [ "$failures" -gt 0 ]; then
  echo "$failures include(s) or folder(s) break the layer order"
  exit 1
fi
echo "every include keeps to the layer order"
