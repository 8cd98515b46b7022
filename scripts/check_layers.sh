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
# Inside data_io the files themselves form floors: no include runs in a circle between
# them. A header, its detail header and the source of the same name are one file here,
# so a circle through a header's definitions is found too; scripts/check_data_io_calls.sh finds a circle of
# calls in the built objects.
if [[ -d data_io ]]; then
  edges=$(grep -rnoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"data_io/[a-z_]+\.h"' data_io \
            --include='*.h' --include='*.cpp' |
          sed -E 's|^data_io/([a-z_]+)\.(h\|cpp):[0-9]+:.*"data_io/([a-z_]+)\.h"|\1 \3|; s/_detail( |$)/\1/g' |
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
