#!/usr/bin/env bash
# The value gate: what every road of the import stores of every file, in the last landed commit
# and in the working tree, compared value by value and judged by the files' column truths. Its
# exit status decides a landing: run it before landing any change to reading.
#
# Usage: scripts/value_gate.sh [--base COMMIT] [--corpus DIR]... [--truth DIR]... [--out DIR]
#                              [--known FILE] [--write-known] [--facts BASE.tsv TREE.tsv]
#                              [--partial] [--which-base] [FILE...]
#   --base    the commit to compare with. Default: the last landed commit of main, which the
#             checkout was laid at: main's oldest reflog entry, "branch: Created from
#             refs/in/main", names it (the reflog is the repository's, shared by its work trees).
#             Which base was taken, and how it was found, is printed first; where none is found
#             and none given, the gate stops (exit 2).
#   --corpus  a folder of public files (../shared/corpus/extract.sh fills one); default
#             $VARONITE_CORPUS. Every file in it is read. May be given more than once.
#             Every run reads the lists of bench/value_gate/lists.txt too (the corpus and each
#             held-out list once measured): each list's files are looked for in these folders,
#             in the folder its variable names ($VARONITE_CORPUS, $VARONITE_HELDOUT,
#             $VARONITE_HELDOUT_FINAL) and in the folder named after it beside the checkout or
#             beside its parent; where a list's files are absent the gate says which and stops
#             (exit 2). A listed file the import refuses by its suffix (the lake survey's .tab)
#             is read as a copy named .csv.
#   --partial judge without the listed files that are absent, saying so loudly: never for a
#             landing. A run given its own --truth folders needs no lists either.
#   --truth   a folder of column truths (default: bench/value_gate/truth and its final/, the
#             final held-out list's); every file read that has a truth there is judged
#             against it too
#   --out     where the facts and the report go (default: build/value_gate)
#   --known   the list of what is still read wrong (default: bench/value_gate/known_wrong.txt);
#             the number of entries it may hold is in known_count.txt beside it
#   --write-known  write that list from what the tree reads wrong now (then read it by hand)
#   --facts   judge these facts of the base and of the tree (bench/value_gate/road_values.cpp)
#             instead of building and reading: the gate's own tests run it so
#   --which-base  print the base and how it was found, and stop
#   FILE...   more files to read; the suite's fixtures and the gate's own cases
#             (bench/value_gate/cases) are always read.
# Prints the comparison by file and road (bench/value_gate/compare.py, a report; every difference
# in OUT/differences.txt); then whether the tree's roads agree with each other on each file,
# sample by sample and key by key (bench/value_gate/roads_agree.py, OUT/roads.txt); then each file
# against its column truth, in the tree and in the base, column by column and row by row, and every
# value the base stored and the tree does not, judged by the truth a mend or a loss
# (bench/value_gate/truth_check.py, bench/value_gate/losses.py, OUT/truth.txt); then the list of
# what is still read wrong, counted (bench/value_gate/known.py). Exits 1 when the tree lost or
# changed a value, a measured 0, a sample or an analysis the truth does not name none (a file
# without a truth: any); when two roads store a file otherwise and neither the file's truth keeps
# it on purpose nor the list holds it; when a column is read as another variable and the list does
# not hold it; when a column or a row right in the base is no more (a column whose measured zeros
# became no value among them); or when the list grew or holds an entry without why or mend. Exits
# 0 otherwise, 2 when it cannot judge (no base, no corpus folder).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"

base=""
facts=()
which_base=0
corpora=()
[[ -n ${VARONITE_CORPUS:-} ]] && corpora+=("$VARONITE_CORPUS")
truths=()
out="${VARONITE_BUILD_DIR:-build}/value_gate"
extra=()
known="$here/bench/value_gate/known_wrong.txt"
write_known=()
partial=0
while (($#)); do
  case "$1" in
    --partial) partial=1; shift ;;
    --base) base="$2"; shift 2 ;;
    --corpus) corpora+=("$2"); shift 2 ;;
    --truth) truths+=("$(realpath "$2")"); shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --known) known="$(realpath "$2")"; shift 2 ;;
    --write-known) write_known=(--write-known); shift ;;
    --facts) facts=("$(realpath "$2")" "$(realpath "$3")"); shift 3 ;;
    --which-base) which_base=1; shift ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d'; exit 0 ;;
    *) extra+=("$(realpath "$1")"); shift ;;
  esac
done
# The base: the commit given, or the last landed commit of main, the one the checkout was laid
# at. Main's oldest reflog entry was written when the checkout made main from the landed ref.
last_landed() {
  local common line
  common="$(git rev-parse --git-common-dir 2>/dev/null)" || return 1
  line="$(git reflog show --format='%H %gs' refs/heads/main -- 2>/dev/null | tail -n 1)" || true
  if [[ -z $line && -f $common/logs/refs/heads/main ]]; then
    line="$(head -n 1 "$common/logs/refs/heads/main" | awk -F'\t' '{split($1, f, " "); print f[2] " " $2}')"
  fi
  [[ $line == *" branch: Created from refs/in/main" ]] || return 1
  echo "${line%% *}"
}
if [[ -n $base ]]; then
  base_how="given by --base $base"
elif base="$(last_landed)"; then
  base_how="the last landed commit of main: main's oldest reflog entry, 'branch: Created from refs/in/main'"
else
  base=""
fi
if [[ -z $base ]]; then
  if ((${#facts[@]} == 0)); then
    echo "value gate: no base: main's reflog ($(git rev-parse --git-common-dir 2>/dev/null || echo 'no repository')/logs/refs/heads/main) has no oldest entry 'branch: Created from refs/in/main' naming the last landed commit; give it with --base COMMIT" >&2
    exit 2
  fi
  base_sha="" base_name="the base's facts" base_how="given by --facts"
elif base_sha=$(git rev-parse --verify --quiet "$base^{commit}" 2>/dev/null); then
  base_name="$(git log -1 --format=%h "$base_sha")"
elif ((${#facts[@]})); then
  base_sha="" base_name="$base"
else
  echo "value gate: no commit $base ($base_how)" >&2
  exit 2
fi
echo "value gate: base $base_name${base_sha:+ ($base_sha)}, $base_how"
((which_base)) && exit 0
mkdir -p "$out"
out="$(realpath "$out")"

for corpus in "${corpora[@]}"; do
  [[ -d $corpus ]] || { echo "value gate: no corpus folder $corpus" >&2; exit 2; }
done
# The lists every run reads (bench/value_gate/lists.txt), unless the run brings its own truths:
# each list's folder is found and read; a list whose files are absent stops the gate, so that no
# landing is judged on fewer files than there are truths for.
list_paths_of() {
  local path="$1" root
  if [[ $path == ../* ]]; then
    for root in "$here" "$here/.."; do
      [[ -f $root/$path ]] && { realpath "$root/$path"; return 0; }
    done
    return 1
  fi
  [[ -f $here/$path ]] && realpath "$here/$path"
}
renamed="$out/renamed"
rm -rf "$renamed"
list_problems=()
if ((${#truths[@]} == 0)); then
  while IFS=$'\t' read -r list_path folder variable; do
    [[ -z $list_path || $list_path == \#* ]] && continue
    if ! list_file="$(list_paths_of "$list_path")"; then
      list_problems+=("the list $list_path is nowhere beside the checkout ($here)")
      continue
    fi
    mapfile -t names < <(grep -v '^[[:space:]]*#' "$list_file" | cut -d'|' -f1 | sed 's/[[:space:]]*$//' | grep -v '^$')
    candidates=("${corpora[@]}")
    [[ -n ${!variable:-} ]] && candidates+=("${!variable}")
    candidates+=("$here/../$folder" "$here/../../$folder")
    found=""
    for dir in "${candidates[@]}"; do
      [[ -d $dir ]] || continue
      for name in "${names[@]}"; do
        if [[ -f $dir/$name ]]; then found="$(realpath "$dir")"; break 2; fi
      done
    done
    missing=()
    for name in "${names[@]}"; do [[ -n $found && -f $found/$name ]] || missing+=("$name"); done
    if ((${#missing[@]})); then
      more=""
      ((${#missing[@]} > 3)) && more=" …"
      list_problems+=("$list_path: ${#missing[@]} of its ${#names[@]} files absent (${missing[*]:0:3}$more), looked for in ${found:-${candidates[*]}}; extract them (bench/extract_heldout.sh, ../shared/corpus/extract.sh) or name their folder with --corpus or \$$variable")
    fi
    [[ -z $found ]] && continue
    echo "value gate: list $list_path: $((${#names[@]} - ${#missing[@]})) of ${#names[@]} files, in $found"
    known_corpus=0
    for corpus in "${corpora[@]}"; do [[ "$(realpath "$corpus")" == "$found" ]] && known_corpus=1; done
    ((known_corpus)) || corpora+=("$found")
    # A listed file the import refuses by its suffix is read as the .csv it is.
    for name in "${names[@]}"; do
      case "${name,,}" in
        *.tab) if [[ -f $found/$name ]]; then mkdir -p "$renamed"; cp "$found/$name" "$renamed/${name%.*}.csv"; fi ;;
      esac
    done
  done <"$here/bench/value_gate/lists.txt"
  [[ -d $renamed ]] && corpora+=("$renamed")
fi
if ((${#list_problems[@]})); then
  for problem in "${list_problems[@]}"; do echo "value gate: LISTED FILES ABSENT: $problem" >&2; done
  if ((partial)); then
    echo "value gate: --partial: judged without them, which no landing may be" >&2
  else
    echo "value gate: stops (exit 2): a landing is judged on every listed file; --partial judges without them, never for a landing" >&2
    exit 2
  fi
fi
build_and_read() {
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/varonite-ccache}"
  export CCACHE_NOHASHDIR=1
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
  jobs="${VARONITE_JOBS:-$(nproc)}"

  # The earlier commit, in a work tree of its own, with this tree's reading program added.
  work="${VALUE_GATE_WORK:-${TMPDIR:-/tmp}/varonite_value_gate}"
  base_src="$work/src-$base_sha"
  base_build="$work/build-$base_sha"
  mkdir -p "$work"
  echo "value gate: building $base_name ($base_sha) and the working tree"
  (
    # Several checkouts may compare with the same commit at once: one builds it at a time.
    flock 9
    if [[ ! -d $base_src ]]; then
      git worktree add --detach "$base_src" "$base_sha" >/dev/null
    fi
    # A commit that has the reading program builds it where it is, with this tree's text.
    if grep -q varonite_road_values "$base_src/bench/CMakeLists.txt" 2>/dev/null; then
      cp bench/value_gate/road_values.cpp "$base_src/bench/value_gate/road_values.cpp"
      base_program="$base_build/bench/varonite_road_values"
    else
      cp bench/value_gate/road_values.cpp "$base_src/value_gate_road_values.cpp"
      if ! grep -q varonite_road_values "$base_src/CMakeLists.txt"; then
        cat >>"$base_src/CMakeLists.txt" <<'EOF'
add_executable(varonite_road_values ${CMAKE_SOURCE_DIR}/value_gate_road_values.cpp)
target_link_libraries(varonite_road_values PRIVATE varonite_engine)
EOF
      fi
      base_program="$base_build/varonite_road_values"
    fi
    export CCACHE_BASEDIR="$base_src"
    cmake -S "$base_src" -B "$base_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$base_build" --target varonite_road_values --parallel "$jobs" >/dev/null
    # Its own copy, which another checkout's build of the same commit does not replace.
    cp "$base_program" "$out/base_road_values"
  ) 9>"$work/build-$base_sha.lock"
  tree_build="${VARONITE_BUILD_DIR:-build}"
  (
    export CCACHE_BASEDIR="$here"
    cmake -S . -B "$tree_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$tree_build" --target varonite_road_values --parallel "$jobs" >/dev/null
  )

  # Every file: the corpus, the fixtures, the gate's cases and those named.
  list="$out/files.txt"
  {
    for corpus in "${corpora[@]}"; do
      [[ -d $corpus ]] || { echo "value gate: no corpus folder $corpus" >&2; exit 2; }
      find "$(realpath "$corpus")" -maxdepth 1 -type f \( -iname '*.csv' -o -iname '*.txt' -o -iname '*.tsv' -o -iname '*.xlsx' -o -iname '*.xlsm' \)
    done
    for folder in "$here/tests/fixtures" "$here/bench/value_gate/cases"; do
      [[ -d $folder ]] || continue
      find "$folder" -type f \( -iname '*.csv' -o -iname '*.txt' -o -iname '*.tsv' -o -iname '*.xlsx' -o -iname '*.xlsm' \)
    done
    for file in "${extra[@]}"; do echo "$file"; done
  } | sort -u | awk -F/ '!seen[$NF]++' >"$list"
  if ((${#corpora[@]} == 0)); then
    echo "value gate: no corpus given (--corpus or VARONITE_CORPUS): only the fixtures and the cases are read" >&2
  fi

  # One process a file, so that a file that stops a build stops only its own facts.
  read_all() {
    local program="$1" target="$2"
    export VALUE_GATE_PAGE_RULE="${3:-}"
    rm -rf "$target.d" && mkdir -p "$target.d"
    local n=0
    while IFS= read -r file; do
      n=$((n + 1))
      printf '%s\0%s\0' "$file" "$target.d/$(printf '%05d' "$n").tsv"
    done <"$list" | xargs -0 -n 2 -P "$jobs" sh -c \
      'QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 timeout 600 "$0" "$1" >"$2" 2>/dev/null ||
         printf "E\t%s\t*\tthe reading program stopped (%s)\n" "$(basename "$1")" "$?" >>"$2"' "$program"
    cat "$target.d"/*.tsv >"$target"
    rm -rf "$target.d"
  }
  # A commit whose window decided the review itself: which rule its pages blocked by, for
  # the reading program's stand-in of that window.
  base_page_rule=headerless
  if grep -q as_proposed "$base_src/ui/dialogs/workbook_import_page.cpp" 2>/dev/null; then base_page_rule=schema; fi
  read_all "$out/base_road_values" "$out/base.tsv" "$base_page_rule"
  read_all "$tree_build/bench/varonite_road_values" "$out/tree.tsv"
}
if ((${#facts[@]})); then
  cp "${facts[0]}" "$out/base.tsv"
  cp "${facts[1]}" "$out/tree.tsv"
else
  build_and_read
fi
# The comparison by file and road: a report of every difference; what is lost is judged below.
python3 bench/value_gate/compare.py "$out/base.tsv" "$out/tree.tsv" \
  --base-name "$base_name" --details "$out/differences.txt" || true
((${#truths[@]})) || truths=("$here/bench/value_gate/truth" "$here/bench/value_gate/truth/final")
truth_args=()
for folder in "${truths[@]}"; do [[ -d $folder ]] && truth_args+=(--truth "$folder"); done
# Whether the tree's roads agree with each other on each file (written to OUT/roads.txt): the
# differences kept on purpose are in the files' truths, the suite's fixtures' and the cases' too.
echo
road_truths=("${truth_args[@]}" --truth "$here/bench/value_gate/truth" --truth "$here/bench/value_gate/truth/suite")
roads_status=0
python3 bench/value_gate/roads_agree.py "$out/tree.tsv" "${road_truths[@]}" --known "$known" \
  "${write_known[@]}" --details "$out/roads.txt" || roads_status=1
# Each file against its column truth, where it has one, and every loss against the base, judged by
# the truth where there is one (and failing where there is none).
for corpus in "${corpora[@]}"; do truth_args+=(--files "$(realpath "$corpus")"); done
for file in "${extra[@]}"; do truth_args+=(--files "$(dirname "$file")"); done
# The gate's own cases, where one has a column truth (the others are judged by their roads alone).
for folder in "$here"/bench/value_gate/cases/*/; do truth_args+=(--files "${folder%/}"); done
echo
truth_status=0
python3 bench/value_gate/truth_check.py "$out/tree.tsv" --base "$out/base.tsv" "${truth_args[@]}" \
  --known "$known" "${write_known[@]}" --details "$out/truth.txt" || truth_status=1
# The list of what is still read wrong: how many it holds, against the number recorded beside it.
echo
known_status=0
python3 bench/value_gate/known.py "$known" --count "$(dirname "$known")/known_count.txt" || known_status=1
verdict() { (($1)) && echo fails || echo passes; }
echo
echo "value gate: against $base_name ($base_how): losses and columns judged by the truth $(verdict $truth_status)," \
  "roads $(verdict $roads_status), the list of what is still read wrong $(verdict $known_status)"
status=$((truth_status || roads_status || known_status))
if ((status)); then
  echo "value gate: FAILS (exit 1)"
else
  echo "value gate: passes (exit 0)"
fi
exit $status
