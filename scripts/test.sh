#!/usr/bin/env bash
# Sets up a fresh machine, builds Varonite and runs every test through CTest.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
bash scripts/install-deps.sh
# Fails fast when an include runs up the floors, before any compiling.
bash scripts/check_layers.sh
bash scripts/build.sh
build_dir="${VARONITE_BUILD_DIR:-build}"
t0=$(date +%s)
status=0
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" || status=$?
t1=$(date +%s)
echo "test: $((t1 - t0)) s"
exit $status
