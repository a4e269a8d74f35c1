#!/usr/bin/env bash
# The memory soak (bench/soak/soak.py) in a private network namespace, at low priority.
# Usage: bench/soak/soak.sh [program, default build/src/app/olvanekiv4] [lines] [lines per second]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(readlink -f "${1:-build/src/app/olvanekiv4}")
shift || true
exec unshare --net bash -c 'ip link set lo up; exec nice /usr/bin/python3 "$0" "$@"' "$here/soak.py" "$program" "$@"
