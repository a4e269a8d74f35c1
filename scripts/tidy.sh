#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every source file of src/, as the build
# compiles it (the build's compile_commands.json; the generated moc and form headers must exist,
# so the tree is built first when it has not been). Fails on any finding.
# $KESTRUNE_JOBS sets the number of files checked side by side (default: the number of cores).
# Usage: scripts/tidy.sh [files...]   (default: every .cpp of src/ in the compile commands)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${KESTRUNE_BUILD_DIR:-build}
if ! command -v clang-tidy >/dev/null; then
  echo "tidy: clang-tidy is not installed (scripts/setup.sh test)" >&2
  exit 2
fi
[ -f "$BUILD_DIR/compile_commands.json" ] || bash scripts/build.sh

if [ $# -gt 0 ]; then
  files=("$@")
else
  # The project's sources as compiled; the generated files of the build tree are not ours.
  mapfile -t files < <(python3 - "$BUILD_DIR/compile_commands.json" "$PWD/src/" <<'EOF'
import json, sys
seen = set()
for entry in json.load(open(sys.argv[1])):
    name = entry["file"]
    if name.startswith(sys.argv[2]) and name not in seen:
        seen.add(name)
        print(name)
EOF
  )
fi

out=$(mktemp)
trap 'rm -f "$out"' EXIT
started=$SECONDS
status=0
printf '%s\0' "${files[@]}" |
  xargs -0 -P "${KESTRUNE_JOBS:-$(nproc)}" -n 4 \
    clang-tidy -p "$BUILD_DIR" --quiet --warnings-as-errors='*' >"$out" 2>&1 || status=1
# clang-tidy reports how many warnings it kept out of view; only the findings themselves count.
grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^Use -system-headers' "$out" || true
findings=$(grep -c -E ': (warning|error): ' "$out" || true)
if [ $status -ne 0 ] || [ "$findings" -gt 0 ]; then
  echo "tidy: $findings findings in ${#files[@]} files ($((SECONDS - started)) s)" >&2
  exit 1
fi
echo "tidy: ${#files[@]} files clean ($((SECONDS - started)) s)"
