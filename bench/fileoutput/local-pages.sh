#!/usr/bin/env bash
# local_pages_road on the disk of /tmp and on a tmpfs (a disk that costs nothing), each run in a
# private network namespace (the control port is fixed) and, for tmpfs, a private mount
# namespace whose tmpfs goes away with it. Needs root (unshare, mount).
# Usage: bench/fileoutput/local-pages.sh [local_pages_road binary] [samples, default 200] [rounds, default 3]
#   LOCAL_PAGES_PROGRAM: another build of the program (an older one, for a before and after)
set -euo pipefail
bench=${1:-build/bench/fileoutput/local_pages_road}
samples=${2:-200}
rounds=${3:-3}
bench=$(readlink -f "$bench")
for round in $(seq 1 "$rounds"); do
  for disk in ext4 tmpfs; do
    echo "== round $round, $disk"
    if [ "$disk" = tmpfs ]; then
      unshare --net --mount --propagation private bash -c '
        set -e; ip link set lo up
        dir=$(mktemp -d); mount -t tmpfs -o size=256m tmpfs "$dir"
        status=0; TMPDIR="$dir" "$0" "$1" || status=$?
        umount "$dir"; rmdir "$dir"; exit $status' "$bench" "$samples"
    else
      unshare --net bash -c 'set -e; ip link set lo up; "$0" "$1"' "$bench" "$samples"
    fi
  done
done
