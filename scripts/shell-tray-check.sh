#!/usr/bin/env bash
# Checks the main window under a real X server with a window manager (openbox) and, where a case
# asks for one, a tray host (trayer), with the real program and private machine roots:
#  1. with a tray, "/MINIMISED" starts with no window shown; a click on the tray icon shows it;
#     minimising hides it (withdrawn, not iconic); the tray icon's right-click menu opens only
#     while it is hidden;
#  2. without a tray, "/MINIMISED" starts an ordinary minimised (iconic) window, and minimising
#     never hides it; a tray that starts later gets the icon, and minimising then hides;
#  3. closing while a service updates: the two questions, the waiting window, and the program
#     ending by itself once the update has finished;
#  4. with a shots folder: the menus, the tray menu, the about box and the waiting window.
# Usage: scripts/shell-tray-check.sh [build folder] [shots folder] [display number]
# The HTTP output of case 3 talks to 127.0.0.1 only; run it in a private network namespace:
#   unshare --net bash -c 'ip link set lo up; bash scripts/shell-tray-check.sh [build] [shots] [display]'
# Every wait has a deadline; a program that does not end in time is killed and the check fails.
set -euo pipefail
build=${1:-build}
shots=${2:-}
display=${3:-47}
program="$build/src/app/olvanekiv4"
[ -x "$program" ] || { echo "no program at $program"; exit 1; }
for tool in Xvfb openbox trayer xdotool xprop import; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup.sh installs it)"; exit 1; }
done
[ -z "$shots" ] || mkdir -p "$shots"
work=$(mktemp -d)
export DISPLAY=":$display"
pids=()
pid=""
tray=""
cleanup() {
  for p in $pid $tray "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/check-helpers.sh"
shot() { [ -z "$shots" ] || { sleep 0.5; import -window root "$shots/$1"; echo "     screenshot: $shots/$1"; }; }
waitfor() {  # condition, tenths of a second
  for _ in $(seq "${2:-50}"); do eval "$1" && return 0; sleep 0.1; done
  return 1
}

if xprop -root >/dev/null 2>&1; then echo "display $DISPLAY is in use; give another number"; exit 1; fi
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
waitfor 'xprop -root >/dev/null 2>&1' 50 || { echo "no X server on $DISPLAY"; exit 1; }
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

start_tray() {
  trayer --edge top --align right --widthtype request --height 28 --SetDockType true --transparent false \
    >/dev/null 2>&1 &
  tray=$!
  waitfor '[ -n "$(xdotool search --class trayer 2>/dev/null)" ]' 50
  sleep 0.5
}
stop_tray() { kill "$tray"; wait "$tray" 2>/dev/null || true; tray=""; sleep 0.5; }

root=""
start() {  # machine root, then extra arguments
  root=$1; shift
  mkdir -p "$root"
  KESTRUNE_ROOT="$root" "$program" /DEBUG /NOPREVCHECK /SILENT /Profile=Studio "$@" >"$root/out.txt" 2>&1 &
  pid=$!
  waitfor 'grep -qs "Shown Services OK" "$root"/DebugFiles/*.log' 100 || { echo "the program did not start"; cat "$root/out.txt"; return 1; }
  sleep 1
}
# ended TENTHS: waits that long for the program to end by itself; true with its exit code in $rc,
# else it is killed (rc 137) and false. Either way $pid is done with.
rc=0
ended() {
  local ok=0
  waitfor '! kill -0 "$pid" 2>/dev/null' "$1" || { ok=1; kill -KILL "$pid" 2>/dev/null || true; }
  rc=0
  wait "$pid" || rc=$?
  pid=""
  return $ok
}
stop() {
  kill -TERM "$pid" 2>/dev/null || true
  ended 100 && [ "$rc" = 0 ]
}
title='Kestrune Olvane KIV v4'
main_window() { xdotool search --name "^$title" 2>/dev/null | head -1; }
shown() { [ -n "$(xdotool search --onlyvisible --name "^$title" 2>/dev/null)" ]; }
program_windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | sort; }
# The waiting window: a small window of the program without a caption (X11 gives it the program's
# name).
waiting_window() {
  local w name
  for w in $(program_windows); do
    name=$(xdotool getwindowname "$w" 2>/dev/null)
    [ -z "$name" ] || [ "$name" = OlvaneKIV4 ] || continue
    eval "$(xdotool getwindowgeometry --shell "$w")"
    if [ "$WIDTH" -gt 150 ] && [ "$WIDTH" -lt 400 ] && [ "$HEIGHT" -lt 120 ]; then echo "$w"; return 0; fi
  done
  return 1
}
wm_state() { xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/.*window state: //p'; }
# The program's icon window inside the tray, once the tray shows it.
tray_icon() {
  local t i
  t=$(xdotool search --name '^panel$' | head -1)
  [ -n "$t" ] || return 1
  i=$(xwininfo -tree -id "$t" | sed -n 's/^ *\(0x[0-9a-f]*\) "OlvaneKIV4".*/\1/p' | head -1)
  [ -n "$i" ] && xwininfo -id "$i" | grep -q IsViewable && echo "$i"
}
tray_icon_click() {  # button
  local i
  waitfor 'tray_icon >/dev/null' 100 || return 1
  i=$(tray_icon)
  eval "$(xdotool getwindowgeometry --shell "$i")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  sleep 0.2
  xdotool click "$1"
}
# A message box of the program: a shown window with the program's title besides the main window.
question() {
  local w
  for w in $(xdotool search --onlyvisible --name "^$title" 2>/dev/null); do
    [ "$w" = "$wid" ] || { echo "$w"; return 0; }
  done
  return 1
}
answer() {  # key
  waitfor 'question >/dev/null' 100 || return 1
  local q
  q=$(question)
  # A real key press (not one sent to the window), once the box is mapped and has the keyboard
  # focus; a box that is not focused within the deadline fails the check rather than taking the
  # key elsewhere.
  timeout 10 xdotool search --sync --onlyvisible --name "^$title" >/dev/null 2>&1
  waitfor 'timeout 2 xdotool windowactivate --sync "$q" 2>/dev/null; [ "$(xdotool getwindowfocus 2>/dev/null)" = "$q" ]' 50 ||
    { echo "     the box $q never had the keyboard focus"; return 1; }
  xdotool key "$1" 2>/dev/null || true
  waitfor '[ "$(question)" != "$q" ]' 100
}

# ---- 1. with a tray ----
start_tray
start "$work/tray" /MINIMISED
check "with a tray, /MINIMISED starts with no window shown" '! shown'
check "the program's icon is in the tray" 'waitfor "tray_icon >/dev/null" 100'
tray_icon_click 1 || echo "     the tray icon could not be clicked"
check "a click on the tray icon shows the window" 'waitfor shown 100'
wid=$(main_window)
check "the window is an ordinary one again" '[ "$(wm_state "$wid")" = "Normal" ]'
before=$(program_windows | wc -l)
tray_icon_click 3 || echo "     the tray icon could not be clicked"
sleep 0.5
check "over a shown window the tray icon opens no menu" '[ "$(program_windows | wc -l)" = "$before" ]'
xdotool windowminimize "$wid"
check "minimised with a tray, the window hides (withdrawn, not iconic)" \
  'waitfor "! shown && [ \"\$(wm_state $wid)\" != Iconic ]" 30'
before=$(program_windows | wc -l)
tray_icon_click 3 || echo "     the tray icon could not be clicked"
check "a right click on the hidden window's tray icon opens the tray menu" \
  'waitfor "[ \$(program_windows | wc -l) -gt $before ]" 20'
shot shell-tray-menu.png
xdotool key Escape
sleep 0.3
tray_icon_click 1 || echo "     the tray icon could not be clicked"
check "the tray icon brings the hidden window back" 'waitfor shown 100'
check "SIGTERM closes the program with exit code 0" 'stop'

# ---- 2. without a tray ----
stop_tray
start "$work/notray" /MINIMISED
wid=$(main_window)
check "without a tray, /MINIMISED starts an ordinary minimised window" '[ "$(wm_state "$wid")" = "Iconic" ]'
xdotool windowactivate "$wid" 2>/dev/null || xdotool windowmap "$wid"
check "it comes back like any window" 'waitfor "[ \"\$(wm_state $wid)\" = Normal ]" 30'
xdotool windowminimize "$wid"
sleep 1
check "minimised without a tray, it stays iconic rather than hidden" '[ "$(wm_state "$wid")" = "Iconic" ]'
xdotool windowactivate "$wid" 2>/dev/null || xdotool windowmap "$wid"
start_tray
check "a tray that starts after the program gets the icon" 'waitfor "tray_icon >/dev/null" 100'
xdotool windowminimize "$wid"
check "  and minimising now hides the window" 'waitfor "! shown && [ \"\$(wm_state $wid)\" != Iconic ]" 30'
stop_tray
check "SIGTERM closes it with exit code 0" 'stop'

# ---- 4. the menus and the about box, on a program of their own so that case 3 starts from a
# program nobody has used yet ----
if [ -n "$shots" ]; then
  start "$work/menus"
  wid=$(main_window)
  timeout 5 xdotool windowactivate --sync "$wid" 2>/dev/null || true
  for menu in f m s h; do
    xdotool key --window "$wid" "alt+$menu"
    shot "shell-menu-$menu.png"
    xdotool key Escape
    sleep 0.3
  done
  xdotool key --window "$wid" alt+h
  sleep 0.3
  xdotool key a
  if waitfor '[ -n "$(xdotool search --onlyvisible --name "^About OlvaneKIV")" ]' 30; then
    shot shell-about.png
    about=$(xdotool search --onlyvisible --name "^About OlvaneKIV" | head -1)
    # Motif hints: flags, functions, decorations. No minimise (function 0x8, decoration 0x20) or
    # maximise (0x10, 0x40); some window managers draw their own buttons all the same.
    hints=$(xprop -id "$about" _MOTIF_WM_HINTS | sed -n 's/.* = //p')
    check "the about box asks for no minimise or maximise" \
      'IFS=", " read -r _ f d _ <<<"$hints" && (( (f & 0x18) == 0 && (d & 0x60) == 0 ))'
    timeout 5 xdotool windowactivate --sync "$about" key --window "$about" Escape 2>/dev/null || true
    waitfor '[ -z "$(xdotool search --onlyvisible --name "^About OlvaneKIV")" ]' 30
  fi
  check "SIGTERM closes the program with exit code 0" 'stop'
fi

# ---- 3. a close while a service updates ----
# The HTTP output sends thirty pieces half a second apart, so every update takes about 15 s; the
# port is closed, so each request fails at once and nothing else waits.
current='HKEY_LOCAL_MACHINE\Software\Kestrune\Olvane KIV v4\Profiles\Studio'
pieces=$(seq -s '####' -f 'piece%g' 1 30)
hive "$work/updating" "[$current]
\"NumberServices\"=dword:00000001

[$current\\Service1]
\"ServiceName\"=\"Radio One\"
\"InfoSourceType\"=dword:00000007

[$current\\Service1\\HTTP]
\"NumberOutputs\"=dword:00000001
\"UpdateInterval\"=dword:00000001

[$current\\Service1\\HTTP\\Output1]
\"ServerName\"=\"127.0.0.1\"
\"ServerPort\"=dword:00000009
\"SimpleTextFormat\"=\"$pieces\"
"
start "$work/updating"
wid=$(main_window)
timeout 5 xdotool windowactivate --sync "$wid" 2>/dev/null || true
log() { cat "$root"/DebugFiles/*.log; }
check "an update of the HTTP output runs" \
  'waitfor "log | grep -q \"Started KIVService.UpdateOutputType(14)\"" 100'
close_main() {  # the window manager's close (Alt+F4), again if it did not reach the window
  for _ in 1 2 3; do
    timeout 5 xdotool windowactivate --sync "$wid" 2>/dev/null || true
    xdotool key --window "$wid" alt+F4
    waitfor 'question >/dev/null' 50 && return 0
  done
  return 1
}
close_main
check "the close asks first" 'answer y'  # are you sure? Yes
check "  then asks about the running update" 'answer Return'  # close when it has finished? Yes, the default
check "the waiting window shows while the update runs" 'waitfor "waiting_window >/dev/null && kill -0 $pid" 100'
if w=$(waiting_window); then
  eval "$(xdotool getwindowgeometry --shell "$w")"
  wx=$((X + WIDTH / 2)); wy=$((Y + HEIGHT / 2))
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  check "  centred on the main window" '[ $(( (wx - X - WIDTH / 2) ** 2 + (wy - Y - HEIGHT / 2) ** 2 )) -lt 900 ]'
fi
shot shell-waiting-window.png
check "the program ends by itself after the update, with exit code 0" 'ended 300 && [ "$rc" = 0 ]'
[ "$rc" = 0 ] || echo "     exit code $rc (137: killed when it did not end in time)"
check "the unload came after the update had finished" \
  'log | grep -n "Finished KIVService.UpdateOutputType\|Start TerminateTool" | tail -2 | head -1 | grep -q "Finished KIVService.UpdateOutputType"'

echo
if [ "$failures" -gt 0 ]; then echo "$failures check(s) failed"; exit 1; fi
echo "all checks passed"
