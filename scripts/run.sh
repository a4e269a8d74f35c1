#!/usr/bin/env bash
# Builds the programs (olvanekiv4, muxgate and the dab library, not the tests) and starts the main
# program olvanekiv4. Installs only the run and build packages (scripts/setup.sh run build).
# When build/ is configured already, nothing is configured again: Ninja itself re-runs CMake when
# a CMakeLists.txt changed. Extra arguments go to the program, for example:
#   bash scripts/run.sh /Profile=Studio         start with the profile "Studio" (no chooser)
#   bash scripts/run.sh /DEBUG                  write the full debug log (DebugFiles/ below the machine root)
#   bash scripts/run.sh /DEBUG=NORMAL /SILENT   a shorter log, no splash while the tool starts
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${KESTRUNE_BUILD_DIR:-build}
if [ -f "$BUILD_DIR/build.ninja" ]; then
  bash scripts/setup.sh run build
  cmake --build "$BUILD_DIR" -j "${KESTRUNE_JOBS:-$(nproc)}" --target olvanekiv4 muxgate dab
else
  bash scripts/build.sh olvanekiv4 muxgate dab
fi
exec "$BUILD_DIR/src/app/olvanekiv4" "$@"
