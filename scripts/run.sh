#!/usr/bin/env bash
# Builds everything and starts the main program. Extra arguments go to the program
# (for example /DEBUG=MAX or /Profile=Studio).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
BUILD_DIR=${KESTRUNE_BUILD_DIR:-build}
if [ -x "$BUILD_DIR/src/app/olvanekiv4" ]; then
  exec "$BUILD_DIR/src/app/olvanekiv4" "$@"
fi
echo "Built everything; the main program olvanekiv4 is not part of this version yet."
