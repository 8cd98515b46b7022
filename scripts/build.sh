#!/usr/bin/env bash
# Configures and builds Varonite into ./build (Release with debug info).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
export CCACHE_BASEDIR="$here"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/varonite-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# The build carries debug information, so ccache would otherwise hash the build folder
# too, and a checkout at another path would never hit the cache.
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# Without these ccache refuses every compilation that uses a precompiled header.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
build_dir="${VARONITE_BUILD_DIR:-build}"

t0=$(date +%s)
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
t1=$(date +%s)
cmake --build "$build_dir" --parallel "${VARONITE_JOBS:-$(nproc)}"
t2=$(date +%s)
echo "configure: $((t1 - t0)) s, build: $((t2 - t1)) s"
