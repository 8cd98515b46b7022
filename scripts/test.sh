#!/usr/bin/env bash
# Sets up a fresh machine, builds Varonite and runs every test through CTest.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
bash scripts/install-deps.sh
# Many desktops have Ghostscript's URW base-35 fonts. The tests see only the project's
# fonts (tests/support/fonts.conf.in); with these installed, a test that drew with the
# machine's fonts instead would fail here and not first on someone's desktop.
if ! dpkg-query -W -f='${Status}' fonts-urw-base35 2>/dev/null | grep -q "install ok installed"; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends fonts-urw-base35 ||
    echo "fonts-urw-base35 could not be installed; the fonts case is not tried"
fi
# Fails fast when an include runs up the floors, before any compiling.
bash scripts/check_layers.sh
bash scripts/build.sh
# No call runs in a circle between the import's files (the built objects tell).
bash scripts/check_data_io_calls.sh "${VARONITE_BUILD_DIR:-build}"
build_dir="${VARONITE_BUILD_DIR:-build}"
t0=$(date +%s)
status=0
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" || status=$?
t1=$(date +%s)
echo "test: $((t1 - t0)) s"
# Again, the whole suite, as another machine runs it: a Spanish system locale (a decimal
# comma; LC_NUMERIC is set as well, since a machine may set it alone and any test that
# writes or reads a number could meet it), a time zone far from UTC, no writable home
# and no runtime folder.
env -u XDG_RUNTIME_DIR LANG=es_ES.UTF-8 LC_ALL=es_ES.UTF-8 LC_NUMERIC=es_ES.UTF-8 TZ=Pacific/Auckland \
  HOME=/nonexistent QT_QPA_PLATFORM=offscreen \
  ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" || status=$?
t2=$(date +%s)
echo "test on another machine's settings: $((t2 - t1)) s"
exit $status
