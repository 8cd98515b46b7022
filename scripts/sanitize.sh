#!/usr/bin/env bash
# Builds engine_tests with AddressSanitizer and UndefinedBehaviorSanitizer in a build
# folder of its own (build-sanitize, or $VARONITE_SANITIZE_DIR) and runs it whole.
# Any report of either sanitizer fails the run. Extra arguments go to engine_tests
# (for example --gtest_filter='Hostile*').
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
export CCACHE_BASEDIR="$here"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/varonite-ccache}"
build_dir="${VARONITE_SANITIZE_DIR:-build-sanitize}"
jobs="${VARONITE_JOBS:-2}"

# clang is preferred; gcc works too. With clang the folder is configured as scripts/fuzz.sh
# configures it (fuzzer coverage on), so the two scripts share one build instead of each
# rebuilding everything for the other.
# Lambdas here capture structured bindings, which clang compiles from version 16 on
# (Debian 12's clang is 14): an older clang leaves the build to gcc.
compiler_args=()
clang_major=$(clang++ -dumpversion 2>/dev/null | cut -d. -f1 || true)
if [ -n "$clang_major" ] && [ "$clang_major" -ge 16 ] 2>/dev/null; then
  compiler_args=(-DCMAKE_CXX_COMPILER=clang++ -DVARONITE_FUZZ=ON)
fi

t0=$(date +%s)
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARONITE_SANITIZE=ON "${compiler_args[@]}" >/dev/null
cmake --build "$build_dir" --parallel "$jobs" --target engine_tests
t1=$(date +%s)

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Qt's own one-time allocations (plugins, fonts) are not the engine's leaks.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/scripts/lsan.supp:print_suppressions=0}"
# The project file's mutation test loads hundreds of damaged files; a few dozen are
# enough under the sanitizers, where each load costs many times more.
export VARONITE_MUTATION_ROUNDS="${VARONITE_MUTATION_ROUNDS:-100}"
QT_QPA_PLATFORM=offscreen "$build_dir/tests/engine_tests" "$@"
t2=$(date +%s)
echo "sanitize: build $((t1 - t0)) s, run $((t2 - t1)) s"
