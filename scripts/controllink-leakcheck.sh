#!/usr/bin/env bash
# Runs the controller link's flood tests (1,000 raw connect/close cycles, 1,000 client
# connect/disconnect cycles) under LeakSanitizer, and then under valgrind, and fails on any leak.
# Usage: scripts/controllink-leakcheck.sh [cycles]   (from the source tree; builds in build-asan/)
set -euo pipefail
cd "$(dirname "$0")/.."
cycles=${1:-1000}
filter='ControlServerFlood.*:ClientFixture.ConnectAndDisconnectCyclesLeaveNothingBehind'
export QT_QPA_PLATFORM=offscreen KESTRUNE_FLOOD_CYCLES=$cycles

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRUNE_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=address -fno-omit-frame-pointer" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address" >/dev/null
cmake --build build-asan -j6 --target controllink_tests
echo "== LeakSanitizer, $cycles cycles"
ASAN_OPTIONS=detect_leaks=1 build-asan/tests/controllink/controllink_tests --gtest_filter="$filter"

if command -v valgrind >/dev/null; then
  cmake -S . -B build -G Ninja >/dev/null
  cmake --build build -j6 --target controllink_tests
  echo "== valgrind, $cycles cycles"
  # Valgrind runs the tests many times slower: no limit on a test's length there.
  KESTRUNE_TEST_DEADLINE=0 valgrind --quiet --leak-check=full --errors-for-leak-kinds=definite,indirect --error-exitcode=3 \
    build/tests/controllink/controllink_tests --gtest_filter="$filter"
fi
echo "controllink-leakcheck: no leaks"
