#!/usr/bin/env bash
# Runs each test program of the build once with all its tests in one process, as a developer
# runs it by hand, side by side ($KESTRUNE_JOBS at a time), each under a time-out. ctest runs one
# test per process and so never sees a test that leaves global state behind (an installed seam,
# a registered output kind) for the next one: this run does.
# Usage: scripts/whole-programs.sh [build dir]   (default: $KESTRUNE_BUILD_DIR or build)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-${KESTRUNE_BUILD_DIR:-build}}
# Generous for a loaded machine: the slowest program takes well under a minute alone.
TIMEOUT=${KESTRUNE_WHOLE_TIMEOUT:-900}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

# The test programs that ctest runs now (a program left in the build folder from an earlier
# layout of the tree is not one of them).
mapfile -t programs < <(cd "$BUILD_DIR" && ctest --show-only=json-v1 | /usr/bin/python3 -c '
import json, os, sys
seen = set()
for test in json.load(sys.stdin).get("tests", []):
    command = test.get("command") or []
    if command and os.path.basename(command[0]).endswith("_tests"):
        seen.add(command[0])
print("\n".join(sorted(seen)))')
if [ ${#programs[@]} -eq 0 ]; then
  echo "whole-programs: no test programs under $BUILD_DIR/tests" >&2
  exit 1
fi
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# One program: its output goes to a log of its own, shown only when it fails.
run_one() {
  local program=$1 logs=$2 timeout=$3 name
  name=$(basename "$program")
  if (cd "$(dirname "$program")" && timeout --kill-after=30 "$timeout" "./$name" --gtest_brief=1) \
    >"$logs/$name.log" 2>&1; then
    echo "whole-programs: $name passed"
  else
    # One write, so that the reports of programs ending together do not interleave.
    printf 'whole-programs: %s FAILED (exit %s), the end of its output:\n%s\n' "$name" "$?" \
      "$(tail -n 60 "$logs/$name.log")"
    return 1
  fi
}
export -f run_one

status=0
printf '%s\0' "${programs[@]}" |
  xargs -0 -P "${KESTRUNE_JOBS:-$(nproc)}" -I{} bash -c 'run_one "$1" "$2" "$3"' _ {} "$logs" "$TIMEOUT" || status=1
if [ $status -ne 0 ]; then
  echo "whole-programs: a test program fails when all its tests run in one process" >&2
  exit 1
fi
echo "whole-programs: ${#programs[@]} programs pass whole"
