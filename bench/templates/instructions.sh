#!/bin/sh
# Instructions per call of the renderer and of the floor under callgrind: a steady figure on a
# loaded machine, where times vary. Usage: bench/templates/instructions.sh build/bench/templates/bench_templates
set -eu
bench=${1:-build/bench/templates/bench_templates}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for b in DefaultDabTemplate WebPage200Tags; do
  valgrind --tool=callgrind --callgrind-out-file="$out" "$bench" --benchmark_filter="$b" --benchmark_min_time=0.3 >/dev/null 2>&1
  callgrind_annotate --tree=caller --inclusive=yes "$out" 2>/dev/null |
    awk -v b="$b" '
      /< .*compareWithFloor.*[(][0-9,]+x[)]/ {
        ir = $1; gsub(",", "", ir); n = $0; sub(/.*[(]/, "", n); sub(/x[)].*/, "", n); gsub(",", "", n)
        next
      }
      /^ *[0-9,]+ .*[*] .*::render[(]QString const&, kestrune::cKIVService&, int[)]/ { if (ir) r = ir / n }
      /^ *[0-9,]+ .*[*] .*buildFloor/ { if (ir) f = ir / n }
      /^$/ { ir = 0 }
      END { printf "%s: renderer %.0f, floor %.0f instructions per call, ratio %.2f\n", b, r, f, r / f }'
done
