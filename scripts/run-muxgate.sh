#!/usr/bin/env bash
# Builds and starts Muxgate, the DAB display server (the tests are not built). Its services.ini
# lives in the Muxgate/ folder below the machine root ($KESTRUNE_ROOT, else
# ~/.local/share/kestrune); on the first run it asks for the port and the first service and writes
# the file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh muxgate
BUILD_DIR=${KESTRUNE_BUILD_DIR:-build}
exec "$BUILD_DIR/src/displayserver/app/muxgate" "$@"
