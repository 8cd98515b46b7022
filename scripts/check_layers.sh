#!/usr/bin/env bash
# Fails when a source file includes a header from a floor above its own, or from
# another folder on its own floor. Each folder builds into its own static library
# that links only the floors below it, so the build enforces the same order; this
# check names the offending line before the linker does.
#
# Floors, lowest first (a folder may include its own headers and those of any
# lower floor):
#   0  platform            stand-ins for desktop facilities (no Qt Widgets)
#   1  core                the model: records, text, numbers, files, settings
#   2  custom_templates    template records and files
#   2  geochem             calculations (and the field geometry they classify by)
#   2  data_io             importers and workbook readers
#   3  diagrams            renderers and writers
#   4  projects            project files and diagram states
#   2  updates             update check and certificate reader (core and platform only)
#   5  ui                  pages, views, panels, dialogs (Qt Widgets)
#   6  app                 main window and start-up
# platform/widgets (the error box) needs Qt Widgets: only ui/ and app/ include it.
#
# Inside floor 5 each room of ui/ is a library of its own, and the same rule holds
# between rooms (a room includes its own headers and those of lower rooms):
#   0  ui/kit        controls, layouts, dialog helpers, text marks
#   1  ui/language   the run-time language switch
#   2  ui/views      the diagram views foundation and the items they draw
#   2  ui/table      the sample table
#   2  ui/dialogs    dialogs of their own (workbook import, filters, search, legends)
#   3  ui/pages      the page interface, the registry, the family pages
#   4  ui/panels     the window's panels and diagram tab groups
# Every source of ui/ sits in one of the rooms.
#
# Usage: scripts/check_layers.sh   (from anywhere; exits 1 and lists the lines)
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A floor=(
  [platform]=0 [core]=1 [custom_templates]=2 [geochem]=2 [data_io]=2
  [updates]=2 [diagrams]=3 [projects]=4 [ui]=5 [app]=6)
widgets_floor=5

status=0
for from in "${!floor[@]}"; do
  [[ -d $from ]] || continue
  while IFS=: read -r file line text; do
    to=${text#*\"}
    to=${to%%/*}
    [[ $to == "$from" ]] && continue
    [[ -v floor[$to] ]] || continue
    if (( floor[$to] >= floor[$from] )); then
      echo "$file:$line: $from (floor ${floor[$from]}) includes $to (floor ${floor[$to]}): ${text}"
      status=1
    elif [[ $text == *'"platform/widgets/'* ]] && (( floor[$from] < widgets_floor )); then
      echo "$file:$line: $from (floor ${floor[$from]}) includes platform/widgets (Qt Widgets, ui and app only): ${text}"
      status=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_]+/' "$from" \
             --include='*.h' --include='*.cpp' || true)
done
declare -A room=(
  [kit]=0 [language]=1 [views]=2 [table]=2 [dialogs]=2 [pages]=3 [panels]=4)
if [[ -d ui ]]; then
  while IFS= read -r file; do
    from=${file#ui/}
    from=${from%%/*}
    if [[ $file != ui/*/* || ! -v room[$from] ]]; then
      echo "$file: ui sources belong in one of its rooms (${!room[*]})"
      status=1
    fi
  done < <(find ui -name '*.h' -o -name '*.cpp')
  for from in "${!room[@]}"; do
    [[ -d ui/$from ]] || continue
    while IFS=: read -r file line text; do
      to=${text#*\"ui/}
      to=${to%%/*}
      [[ $to == "$from" ]] && continue
      if [[ ! -v room[$to] ]]; then
        echo "$file:$line: ui/$from includes a header outside the rooms of ui: ${text}"
        status=1
      elif (( room[$to] >= room[$from] )); then
        echo "$file:$line: ui/$from (room ${room[$from]}) includes ui/$to (room ${room[$to]}): ${text}"
        status=1
      fi
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"ui/' "ui/$from" \
               --include='*.h' --include='*.cpp' || true)
  done
fi
# Inside data_io each folder is a floor of its own, as the rooms of ui are: a folder
# includes its own headers and those of lower floors, never one of its own floor or
# above. Every source of data_io sits in one of the folders; only the public surface
# data_io.h stands at the top, above them all, and no folder includes it.
#   0  data_io/vocabulary   the words the import knows, one table a file
#   1  data_io/rows         the rows every reader hands on, the names rows get
#   1  data_io/readers      the ZIP and XML parts of a workbook, its grid and cell records
#   2  data_io/numbers      how a cell's text is a number, a limit or no value
#   3  data_io/recognition  which header names which variable, in which unit and phase
#   4  data_io/layout       which line is the header, which way a table lies
#   4  data_io/kinds        the table of row and column kinds: which lines are analyses
#   5  data_io/tables       the CSV reader and the light workbook reader
#   5  data_io/builder      rows become samples
#   6  data_io/entry        the file entry points of the quick import
#   7  data_io/review       the Excel review: recipes, layouts, schemas
declare -A data_floor=(
  [vocabulary]=0 [rows]=1 [readers]=1 [numbers]=2 [recognition]=3 [layout]=4
  [kinds]=4 [tables]=5 [builder]=5 [entry]=6 [review]=7)
data_folders="vocabulary rows readers numbers recognition layout kinds tables builder entry review"
data_top=(data_io/data_io.h)
if [[ -d data_io ]]; then
  while IFS= read -r file; do
    from=${file#data_io/}
    from=${from%%/*}
    if [[ $file == data_io/*/* ]]; then
      [[ -v data_floor[$from] ]] && continue
    else
      [[ " ${data_top[*]} " == *" $file "* ]] && continue
    fi
    echo "$file: data_io sources belong in one of its folders ($data_folders)"
    status=1
  done < <(find data_io -name '*.h' -o -name '*.cpp')
  for from in "${!data_floor[@]}"; do
    [[ -d data_io/$from ]] || continue
    while IFS=: read -r file line text; do
      target=${text#*\"data_io/}
      target=${target%%\"*}
      to=${target%%/*}
      [[ $target == */* && $to == "$from" ]] && continue
      if [[ $target != */* || ! -v data_floor[$to] ]]; then
        echo "$file:$line: data_io/$from includes a header outside the floors of data_io's folders: ${text}"
        status=1
      elif (( data_floor[$to] >= data_floor[$from] )); then
        echo "$file:$line: data_io/$from (floor ${data_floor[$from]}) includes data_io/$to (floor ${data_floor[$to]}): ${text}"
        status=1
      fi
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"data_io/' "data_io/$from" \
               --include='*.h' --include='*.cpp' || true)
  done
fi
# Inside the folders the files form floors too: no include runs in a circle between
# them. A header, its detail header and the source of the same name are one file here,
# so a circle through a header's definitions is found too; scripts/check_data_io_calls.sh
# finds a circle of calls in the built objects.
if [[ -d data_io ]]; then
  edges=$(grep -rnoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"data_io/[a-z_/]+\.h"' data_io \
            --include='*.h' --include='*.cpp' |
          sed -E 's|^data_io/([a-z_/]+)\.(h\|cpp):[0-9]+:.*"data_io/([a-z_/]+)\.h"|\1 \3|; s/_detail( |$)/\1/g' |
          awk '$1 != $2' | sort -u)
  if ! loop=$(printf '%s\n' "$edges" | tsort 2>&1 >/dev/null) || [[ -n $loop ]]; then
    echo "data_io: its files include each other in a circle:"
    printf '%s\n' "$loop" | sed 's/^tsort: /  /'
    status=1
  fi
fi
if (( status )); then
  echo "check_layers: the includes above run up or sideways between floors"
else
  echo "check_layers: every include runs downward"
fi
exit $status
