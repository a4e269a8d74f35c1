#!/usr/bin/env bash
# Builds every libFuzzer target with clang (into build-fuzz/, or $KESTRUNE_FUZZ_BUILD_DIR; only
# the libraries the targets use) and runs each one in turn. Run it for a good while before and
# after touching a parser or a link's line handling; CI runs each target for a few seconds.
# Usage: scripts/fuzz.sh [seconds per target, default 600] [target...]   (default: every target)
# Inputs that reach new code are kept in <build>/corpus/<target>/ for the next run (the seeds in
# fuzz/ stay as they are); an input that crashes or hangs is saved in <build>/crashes/ and the
# run fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
BUILD_DIR=${KESTRUNE_FUZZ_BUILD_DIR:-build-fuzz}
export QT_QPA_PLATFORM=offscreen

CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTRUNE_BUILD_FUZZ=ON -DKESTRUNE_BUILD_TESTS=OFF -DKESTRUNE_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "${KESTRUNE_JOBS:-$(nproc)}" --target kestrune_fuzzers

mkdir -p "$BUILD_DIR/crashes"
# ASan keeps freed memory back for a while; its default quarantine makes the Qt targets look as
# if they leaked.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16}
# One target a core at most; each runs on its own, its log in <build>/<target>.log.
parallel=${KESTRUNE_JOBS:-$(nproc)}
declare -A running=()  # process id -> target
failed=()
finish() {  # waits for one run to end and notes a failure
  local pid
  local status=0
  wait -n -p pid "${!running[@]}" || status=$?
  [ "$status" -eq 0 ] || failed+=("${running[$pid]}")
  unset "running[$pid]"
}
ran=0
while IFS='|' read -r name program corpus dict options; do
  [ -n "$name" ] || continue
  if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then continue; fi
  kept="$BUILD_DIR/corpus/$name"
  mkdir -p "$kept"
  args=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 -print_final_stats=1
    -artifact_prefix="$BUILD_DIR/crashes/$name-")
  [ -n "$dict" ] && args+=(-dict="$dict")
  # shellcheck disable=SC2206  # the flags are separate words
  [ -n "$options" ] && args+=($options)
  folders=("$kept")
  [ -n "$corpus" ] && folders+=("$corpus")
  while [ "${#running[@]}" -ge "$parallel" ]; do finish; done
  echo "== $name, ${seconds} s"
  "$program" "${args[@]}" "${folders[@]}" >"$BUILD_DIR/$name.log" 2>&1 &
  running[$!]=$name
  ran=$((ran + 1))
done <"$BUILD_DIR/fuzz/targets.txt"
while [ "${#running[@]}" -gt 0 ]; do finish; done
if [ "$ran" -eq 0 ]; then
  echo "fuzz: no target matched: $*"
  exit 1
fi
for name in "${failed[@]}"; do
  tail -n 40 "$BUILD_DIR/$name.log"
  echo "fuzz: $name FAILED (log: $BUILD_DIR/$name.log, input: $BUILD_DIR/crashes/$name-*)"
done
[ "${#failed[@]}" -eq 0 ] || exit 1
echo "fuzz: $ran target(s) ran ${seconds} s each, no crash"
