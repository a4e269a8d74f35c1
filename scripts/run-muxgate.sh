#!/usr/bin/env bash
# Builds and starts Muxgate, the DAB display server (the tests are not built). Its services.ini
# lives in the Muxgate/ folder below the machine root ($KESTRUNE_ROOT, else
# ~/.local/share/kestrune); on the first run it asks for the port and the first service and writes
# the file. Installs only the run and build packages (scripts/setup.sh run build). As with run.sh,
# a configured build/ is not configured again: Ninja itself re-runs CMake when a CMakeLists.txt
# changed. Extra arguments go to the program (/DEBUG, --help, --version).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${KESTRUNE_BUILD_DIR:-build}
if [ -f "$BUILD_DIR/build.ninja" ]; then
  bash scripts/setup.sh run build
  cmake --build "$BUILD_DIR" -j "${KESTRUNE_JOBS:-$(nproc)}" --target muxgate
else
  bash scripts/build.sh muxgate
fi
exec "$BUILD_DIR/src/displayserver/app/muxgate" "$@"
