#!/usr/bin/env bash
# Builds the libFuzzer targets (clang with AddressSanitizer and UndefinedBehaviorSanitizer)
# into the sanitizer build folder and runs each for a bounded time, seeded from
# tests/fixtures. Usage: scripts/fuzz.sh [seconds per target, default 60] [target...]
# Crashes are left as crash-* files in build-sanitize/fuzz-findings/<target>/; every
# one of them belongs in a small regression test.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
seconds="${1:-60}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then targets=(fuzz_xlsx_readers fuzz_xlsx_parts fuzz_csv_import fuzz_json_reader); fi

# Lambdas here capture structured bindings, which clang compiles from version 16 on
# (Debian 12's clang++ is 14): the first clang of 16 or later is taken.
cxx=""
for candidate in clang++ clang++-19 clang++-18 clang++-17 clang++-16; do
  major=$("$candidate" -dumpversion 2>/dev/null | cut -d. -f1 || true)
  if [ -n "$major" ] && [ "$major" -ge 16 ] 2>/dev/null; then cxx="$candidate"; break; fi
done
if [ -z "$cxx" ]; then
  echo "clang 16 or later is needed for libFuzzer: sudo apt-get install clang-16 libclang-rt-16-dev" >&2
  exit 2
fi
export CCACHE_BASEDIR="$here"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/varonite-ccache}"
build_dir="${VARONITE_SANITIZE_DIR:-build-sanitize}"
jobs="${VARONITE_JOBS:-2}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DVARONITE_SANITIZE=ON -DVARONITE_FUZZ=ON >/dev/null
cmake --build "$build_dir" --parallel "$jobs" --target "${targets[@]}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen
status=0
for target in "${targets[@]}"; do
  corpus="$build_dir/fuzz-corpus/$target"
  findings="$build_dir/fuzz-findings/$target"
  mkdir -p "$corpus" "$findings"
  case "$target" in
    fuzz_xlsx_readers) seeds=(tests/fixtures/workbooks) ;;
    fuzz_xlsx_parts)
      # The parts of the fixture workbooks, as the target takes them.
      seeds=("$build_dir/fuzz-seeds/$target")
      python3 fuzz/xlsx_part_seeds.py "${seeds[0]}" >/dev/null || seeds=() ;;
    fuzz_csv_import) seeds=(tests/fixtures/csv) ;;
    fuzz_json_reader) seeds=(tests/fixtures/json tests/fixtures/projects) ;;
    *) seeds=() ;;
  esac
  existing=()
  for s in "${seeds[@]}"; do [ -d "$s" ] && existing+=("$s"); done
  t0=$(date +%s)
  # -rss_limit_mb and -timeout turn exhausted memory and hangs into findings too.
  if ! "$build_dir/fuzz/$target" "$corpus" "${existing[@]}" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -max_len=262144 -artifact_prefix="$findings/" -print_final_stats=1 2>"$findings/log.txt"; then
    status=1
    echo "$target: FOUND A FAILURE, see $findings/" >&2
  fi
  t1=$(date +%s)
  echo "$target: $((t1 - t0)) s, $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$findings/log.txt" | grep -o '[0-9]*$' || echo '?') runs"
done
exit $status
