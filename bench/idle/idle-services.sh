#!/usr/bin/env bash
# Idle cost of the main program: CPU time and resident memory of olvanekiv4 with 1 and with 20
# configured services (each listening for its controller and with one File/FTP output), left idle for
# a while, beside a bare Qt widgets program measured at the same time on the same display.
# Usage: bench/idle/idle-services.sh [build folder] [seconds, default 60]
# Runs on $DISPLAY when set, else offscreen.
set -euo pipefail
build=${1:-build}
seconds=${2:-60}
program="$build/src/app/olvanekiv4"
bare="$build/bench/idle/bare_widgets"
for p in "$program" "$bare"; do [ -x "$p" ] || { echo "missing $p (build first)"; exit 1; }; done
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

seed() {  # machine root, number of services, first control port
  local root=$1 count=$2 first=$3 key='HKEY_LOCAL_MACHINE\Software\Kestrune\Olvane KIV v4\Profiles\Bench'
  mkdir -p "$root/registry" "$root/pages"
  printf 'page' >"$root/pages/page.tpl"
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n[%s]\r\n"NumberServices"=dword:%08x\r\n\r\n' "$key" "$count"
    for n in $(seq 1 "$count"); do
      printf '[%s\\Service%d]\r\n"ServiceName"="Station %d"\r\n"OlvaneTCPControlPort"=dword:%08x\r\n\r\n' \
        "$key" "$n" "$n" $((first + n - 1))
      printf '[%s\\Service%d\\FileFTP]\r\n"NumberOutputs"=dword:00000001\r\n"UpdateInterval"=dword:00000000\r\n\r\n' "$key" "$n"
      printf '[%s\\Service%d\\FileFTP\\Output1]\r\n"NumberFiles"=dword:00000001\r\n\r\n' "$key" "$n"
      printf '[%s\\Service%d\\FileFTP\\Output1\\File1]\r\n"SourceFileName"="%s"\r\n"DestinationFileName"="%s"\r\n\r\n' \
        "$key" "$n" "$root/pages/page.tpl" "$root/pages/page$n.txt"
    done
  } >"$root/registry/HKEY_LOCAL_MACHINE.reg"
  chmod 600 "$root/registry/HKEY_LOCAL_MACHINE.reg"
}

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }

# The two copies cannot both take port 6901: the single service has no information source (an
# idle listening socket costs nothing), the twenty services listen on 6901 to 6920.
seed "$work/one" 1 1
sed -i 's/"OlvaneTCPControlPort"=dword:00000001/"InfoSourceType"=dword:00000007/' "$work/one/registry/HKEY_LOCAL_MACHINE.reg"
seed "$work/twenty" 20 1
KESTRUNE_ROOT="$work/twenty" "$program" /Profile=Bench /NOPREVCHECK >/dev/null 2>&1 & pids+=($!); twenty=$!
for _ in $(seq 100); do [ "$(ss -ltnpH | grep -c "pid=$twenty,")" -ge 20 ] && break; sleep 0.1; done
KESTRUNE_ROOT="$work/one" "$program" /Profile=Bench /NOPREVCHECK >/dev/null 2>&1 & pids+=($!); one=$!
"$bare" >/dev/null 2>&1 & pids+=($!); bare_pid=$!
sleep 5  # start-up over: the first updates, the outputs' first pages

hz=$(getconf CLK_TCK)
declare -A start
for p in $twenty $one $bare_pid; do start[$p]=$(ticks "$p"); done
sleep "$seconds"
printf '%-28s %12s %10s %10s\n' "process" "CPU time" "of a core" "RSS"
for entry in "olvanekiv4, 20 services:$twenty" "olvanekiv4, 1 service:$one" "bare Qt widgets program:$bare_pid"; do
  name=${entry%%:*} p=${entry##*:}
  used=$(( $(ticks "$p") - ${start[$p]} ))
  awk -v n="$name" -v t="$used" -v hz="$hz" -v s="$seconds" -v r="$(rss "$p")" \
    'BEGIN { printf "%-28s %9.2f s %9.3f%% %7.1f MB\n", n, t / hz, 100 * t / hz / s, r / 1024 }'
done
echo "($seconds s idle; the twenty-service copy listened on $(ss -ltnpH | grep -c "pid=$twenty,") ports)"
