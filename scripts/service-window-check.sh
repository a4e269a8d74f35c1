#!/usr/bin/env bash
# Checks the service windows from outside, with the real program and private machine roots:
#  1. three services (one without a name) listen on exactly 6901 and 6902; a screenshot of the
#     main window with its three service windows is written when a display is given;
#  2. a generic now-playing file rewritten by this script becomes the current and next items and
#     reaches a File/FTP output (a local page) within about a second; an unchanged file is not
#     read again;
#  3. with only the previous version's tree seeded, the current tree exists afterwards.
# Usage: scripts/service-window-check.sh [build folder] [shot.png]
# With a shot file the program runs on $DISPLAY (start Xvfb first), else offscreen.
set -euo pipefail
build=${1:-build}
shot=${2:-}
program="$build/src/app/olvanekiv4"
[ -x "$program" ] || { echo "no program at $program"; exit 1; }
work=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/check-helpers.sh"

on_display=$shot
start() { start_program "$@"; }
stop() { stop_program; }
current='HKEY_LOCAL_MACHINE\Software\Kestrune\Olvane KIV v4\Profiles\Studio'
previous='HKEY_LOCAL_MACHINE\Software\Kestrune\KIV v3\Profiles\Studio'

# ---- 1. three services, two ports ----
root1="$work/three"
hive "$root1" "[$current]
\"NumberServices\"=dword:00000003

[$current\\Service1]
\"ServiceName\"=\"Radio One\"
\"OlvaneTCPControlPort\"=dword:00000001

[$current\\Service2]
\"ServiceName\"=\"Radio Two\"
\"OlvaneTCPControlPort\"=dword:00000002

[$current\\Service3]
\"OlvaneTCPControlPort\"=dword:00000003
"
start "$root1"
ports=$(ss -ltnpH | grep "pid=$pid," | awk '{print $4}' | sed 's/.*://' | sort -n | tr '\n' ' ')
echo "     listening: $ports"
check "three services (one disabled) listen on exactly 6901 and 6902" '[ "$ports" = "6901 6902 " ]'
check "the service without a name was not opened" \
  '! grep -q "Started KIVService.LoadService 3" "$root1"/DebugFiles/*.log'
if [ -n "$shot" ]; then
  sleep 1
  import -display "$DISPLAY" -window root "$shot"
  echo "     screenshot: $shot"
fi
stop

# ---- 2. the generic file ----
root2="$work/generic"
mkdir -p "$root2/OlvaneKIV4" "$root2/pages"
printf '[KIVSource]\r\nItemTitle.Prefix=t=\r\nItemTitle.Suffix=|\r\n' >"$root2/OlvaneKIV4/Generic.ini"
printf '<KIV_NOW_ITEMTITLE>/<KIV_NEXT1_ITEMTITLE>/<KIV_NEXT2_ITEMTITLE>' >"$root2/pages/page.tpl"
np="$root2/nowplaying.txt"
page="$root2/pages/page.txt"
hive "$root2" "[$current]
\"NumberServices\"=dword:00000001

[$current\\Service1]
\"ServiceName\"=\"Radio File\"
\"InfoSourceType\"=dword:00000033
\"InfoSourceFileName\"=\"$np\"

[$current\\Service1\\FileFTP]
\"NumberOutputs\"=dword:00000001
\"UpdateInterval\"=dword:00000000

[$current\\Service1\\FileFTP\\Output1]
\"UseFTPServer\"=dword:00000000
\"NumberFiles\"=dword:00000001

[$current\\Service1\\FileFTP\\Output1\\File1]
\"SourceFileName\"=\"$root2/pages/page.tpl\"
\"DestinationFileName\"=\"$page\"
\"AddNoCache\"=dword:00000000
"
printf 't=Night Bus|\r\nt=Harbour Lights|\r\nt=Morning Tide|\r\n' >"$np"
start "$root2"
for _ in $(seq 50); do [ -s "$page" ] && break; sleep 0.1; done
check "the file's current and next items reach the page" '[ "$(cat "$page" 2>/dev/null)" = "Night Bus/Harbour Lights/Morning Tide" ]'
worst=0
for title in "Evening Star" "Last Train" "Quiet Hour"; do
  sleep 0.$((RANDOM % 9 + 1))
  before=$(date +%s%N)
  printf 't=%s|\r\nt=Harbour Lights|\r\n' "$title" >"$np"
  while ! grep -qs "^$title/" "$page"; do
    sleep 0.01
    [ $(( ($(date +%s%N) - before) / 1000000 )) -lt 5000 ] || break
  done
  ms=$(( ($(date +%s%N) - before) / 1000000 ))
  echo "     '$title' on the page after $ms ms"
  [ "$ms" -gt "$worst" ] && worst=$ms
done
check "every change is on the page within about a second (worst $worst ms)" '[ "$worst" -le 1300 ]'
check "an emptied next slot is empty on the page" 'grep -qs "^Quiet Hour/Harbour Lights/$" "$page"'
updates() { grep -c "Start frmService:UpdateOutputs 1" "$root2"/DebugFiles/*.log; }
reads=$(updates)
sleep 3
check "an unchanged file is not read again (3 s: $reads -> $(updates) updates for new information)" '[ "$(updates)" = "$reads" ]'
touch "$np"
sleep 1.5
check "touching the file reads it again" '[ "$(updates)" -gt "$reads" ]'
if [ -n "$shot" ]; then
  import -display "$DISPLAY" -window root "${shot%.png}-generic.png"
  echo "     screenshot: ${shot%.png}-generic.png"
fi
stop

# ---- 3. the previous version's tree only ----
root3="$work/import"
hive "$root3" "[$previous]
\"NumberServices\"=\"2\"

[$previous\\Service1]
\"ServiceName\"=\"Old One\"
\"OlvaneTCPControlPort\"=\"5\"
\"UpdateDisplayInterval\"=\"15\"

[$previous\\Service2]
\"ServiceName\"=\"Old Two\"
\"InfoSourceType\"=\"7\"
"
start "$root3"
stop
reg="$root3/registry/HKEY_LOCAL_MACHINE.reg"
check "the current tree holds NumberServices 2" \
  'grep -A1 -F "[$current]" "$reg" | grep -q "\"NumberServices\"=dword:00000002"'
check "the imported services are under the current tree" \
  'grep -A20 -F "[$current\\Service1]" "$reg" | grep -q "\"ServiceName\"=\"Old One\"" &&
   grep -A20 -F "[$current\\Service2]" "$reg" | grep -q "\"ServiceName\"=\"Old Two\""'
check "the imported text values are numbers now" \
  'grep -A20 -F "[$current\\Service1]" "$reg" | grep -q "\"UpdateDisplayInterval\"=dword:0000000f"'
check "the previous tree is left as it was" 'grep -qF "[$previous\\Service1]" "$reg"'

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
