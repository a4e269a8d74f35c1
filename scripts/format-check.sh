#!/usr/bin/env bash
# Checks that every C++ file of the repository is laid out as .clang-format says.
# With --fix, lays them out instead. Uses the clang-format that setup.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 20 clang-format -i
  exit 0
fi
bad=$(printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 20 clang-format --dry-run 2>&1 \
  | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$bad" ]; then
  echo "format: these files differ from .clang-format (bash scripts/format-check.sh --fix lays them out):"
  echo "$bad"
  exit 1
fi
echo "format: ${#files[@]} files as .clang-format says"
