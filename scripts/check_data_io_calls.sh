#!/usr/bin/env bash
# Fails when data_io's built objects call each other in a circle: a source file that
# calls a function defined in another one sits above it, never also below. Reads the
# symbols of the objects of an existing build, in every folder under data_io's object
# folder; a file is named by its path there ("builder/dataset_builder"). The includes
# are checked before any compiling by scripts/check_layers.sh.
#
# Usage: scripts/check_data_io_calls.sh [build folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
objects="${1:-${VARONITE_BUILD_DIR:-build}}/data_io/CMakeFiles/varonite_data_io.dir"
# An object counts only while its source is still there: a build folder keeps the
# objects of sources moved or removed since.
mapfile -t object_files < <(find "$objects" -name '*.cpp.o' 2>/dev/null | sort |
  while read -r object; do
    source=${object#"$objects"/}
    [[ -f data_io/${source%.o} ]] && echo "$object"
  done)
if (( ${#object_files[@]} == 0 )); then
  echo "check_data_io_calls: no objects in $objects; build first" >&2
  exit 2
fi
object_name() {
  local name=${1#"$objects"/}
  echo "${name%.cpp.o}"
}
declare -A owner
for object in "${object_files[@]}"; do
  name=$(object_name "$object")
  # Strong definitions only: an inline function or template that several objects
  # hold (weak, "W"/"V") belongs to the header, not to a source file.
  while read -r symbol; do owner[$symbol]=$name; done < <(nm --defined-only "$object" | awk '$2 ~ /^[TDBR]$/ {print $3}')
done
edges=$(for object in "${object_files[@]}"; do
  name=$(object_name "$object")
  nm --undefined-only "$object" | awk '{print $2}' | while read -r symbol; do
    to=${owner[$symbol]:-}
    if [[ -n $to && $to != "$name" ]]; then echo "$name $to"; fi
  done
done | sort -u)
if ! loop=$(printf '%s\n' "$edges" | tsort 2>&1 >/dev/null) || [[ -n $loop ]]; then
  echo "check_data_io_calls: data_io's files call each other in a circle:"
  printf '%s\n' "$loop" | sed 's/^tsort: /  /'
  exit 1
fi
echo "check_data_io_calls: $(printf '%s\n' "$edges" | grep -c .) calls between data_io's files, none in a circle"
