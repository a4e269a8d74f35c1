#!/usr/bin/env bash
# Builds the programs (olvanekiv4, muxgate and the dab library, not the tests) and starts the main
# program olvanekiv4. Extra arguments go to the program, for example:
#   bash scripts/run.sh /Profile=Studio         start with the profile "Studio" (no chooser)
#   bash scripts/run.sh /DEBUG                  write the full debug log (DebugFiles/ below the machine root)
#   bash scripts/run.sh /DEBUG=NORMAL /SILENT   a shorter log, no splash while the tool starts
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh olvanekiv4 muxgate dab
BUILD_DIR=${KESTRUNE_BUILD_DIR:-build}
exec "$BUILD_DIR/src/app/olvanekiv4" "$@"
