#!/usr/bin/env bash
# Sets up a fresh machine, builds Varonite and starts it.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh"
exec "$here/${VARONITE_BUILD_DIR:-build}/varonite" "$@"
