#!/usr/bin/env bash
# Builds the whole tree under AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/
# (or $KESTRUNE_SANITIZE_DIR) and runs the whole suite there. Any report fails the test that
# caused it: the sanitizers stop the program at the first error (UBSan is built to recover only so
# that its suppressions work; halt_on_error stops it all the same), and leaks are reported at exit.
# Usage: scripts/sanitize.sh [ctest arguments, e.g. -R Program]
# Third-party noise that is not ours to mend is listed, each with its reason, in
# scripts/sanitize-suppressions/.
set -euo pipefail
cd "$(dirname "$0")/.."
SRC=$PWD
BUILD_DIR=${KESTRUNE_SANITIZE_DIR:-build-sanitize}
JOBS=${KESTRUNE_JOBS:-$(nproc)}
flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
# -O1 with line tables only (-g1): the reports still name every file and line, and the build takes
# about 40 % less time than at -O2 with full debug information.
opt="-O1 -g1 -DNDEBUG"

started=$(date +%s)
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUNE_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$opt" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$opt" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"
built=$(date +%s)

supp=$SRC/scripts/sanitize-suppressions
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0:strict_string_checks=0"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp"
cd "$BUILD_DIR"
status=0
ctest -j "$JOBS" --timeout 300 --output-on-failure "$@" || status=$?
ended=$(date +%s)
echo "sanitize: build $((built - started)) s, suite $((ended - built)) s, exit $status"
exit $status
