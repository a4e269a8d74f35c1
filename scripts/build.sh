#!/usr/bin/env bash
# Configures and builds into build/ (or $KESTRUNE_BUILD_DIR): the targets named as arguments
# ("olvanekiv4 muxgate"), or with none everything, the tests and benchmarks included (when
# GoogleTest and Google Benchmark are installed: scripts/setup.sh test).
# $KESTRUNE_JOBS sets the number of parallel build jobs (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh run build
BUILD_DIR=${KESTRUNE_BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$BUILD_DIR" -j "${KESTRUNE_JOBS:-$(nproc)}" --target "$@"
else
  cmake --build "$BUILD_DIR" -j "${KESTRUNE_JOBS:-$(nproc)}"
fi
