#!/usr/bin/env bash
# Checks the controller link and the item intake from outside, as hostile and as ordinary peers
# meet them, with the real program and a private machine root:
#  1. 1,000 connections that each send one built-in command (HELP, LIST, SERVICE_NAME?, STATUS?,
#     VERSION?, NET_CONTROL?, NET_CONTROL_LOGON, NET_CONTROL_LOGOFF) and close or reset at once
#     leave the program running and answering;
#  2. SERVICE_NAME? names the service;
#  3. an items list of 51 items of 1,400 bytes each is taken whole (next item 50 on the page);
#  4. a title holding " ArtistName_1=" does not set the artist, and NUL bytes never reach the
#     page or the debug log;
#  5. a generic now-playing file that shrinks from five lines to two empties next items 2 to 4.
# Usage: scripts/controller-intake-check.sh [build folder] [control port number, 1 to 20]
# KEEP=1 keeps the work folder (machine root, page, debug log) for a look afterwards.
set -euo pipefail
build=${1:-build}
number=${2:-14}
program="$build/src/app/olvanekiv4"
[ -x "$program" ] || { echo "no program at $program"; exit 1; }
port=$((6900 + number))
work=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; wait "$pid" 2>/dev/null || true; fi
  if [ -n "${KEEP:-}" ]; then echo "work folder kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
source "$(dirname "$0")/check-helpers.sh"

start() { start_program "$@"; }
stop() { stop_program; }
current='HKEY_LOCAL_MACHINE\Software\Kestrune\Olvane KIV v4\Profiles\Studio'
# One service with a File/FTP output that writes `template` to the root's page.txt at once.
seed() {  # machine root, source lines for the service key, template
  local root=$1
  mkdir -p "$root"
  printf '%s' "$3" >"$root/page.tpl"
  hive "$root" "[$current]
\"NumberServices\"=dword:00000001

[$current\\Service1]
\"ServiceName\"=\"Radio One\"
\"InstantUpdate\"=dword:00000001
$2

[$current\\Service1\\FileFTP]
\"NumberOutputs\"=dword:00000001
\"UpdateInterval\"=dword:00000000

[$current\\Service1\\FileFTP\\Output1]
\"UseFTPServer\"=dword:00000000
\"NumberFiles\"=dword:00000001

[$current\\Service1\\FileFTP\\Output1\\File1]
\"SourceFileName\"=\"$root/page.tpl\"
\"DestinationFileName\"=\"$root/page.txt\"
\"AddNoCache\"=dword:00000000
"
}
page() { cat "$1/page.txt" 2>/dev/null || true; }
wait_page() {  # machine root, expected text
  for _ in $(seq 100); do [ "$(page "$1")" = "$2" ] && return 0; sleep 0.1; done
  return 1
}

# ---- 1 to 4: the controller ----
root="$work/controller"
seed "$root" "\"OlvaneTCPControlPort\"=dword:$(printf %08x "$number")" \
  '<KIV_NOW_ITEMTITLE>|<KIV_NOW_ARTISTNAMES>|<KIV_NEXT1_ITEMTITLE>|<KIV_NEXT50_ITEMTITLE>'
start "$root"
ss -ltnH | grep -q ":$port " || { echo "the program does not listen on $port"; exit 1; }

/usr/bin/python3 - "$port" >"$work/hostile.txt" 2>&1 <<'EOF' || true
import socket, struct, sys, time
port = int(sys.argv[1])
commands = [b"HELP", b"LIST", b"SERVICE_NAME?", b"STATUS?", b"VERSION?", b"NET_CONTROL?",
            b"NET_CONTROL_LOGON x", b"NET_CONTROL_LOGOFF"]
refused = 0
for i in range(1000):
    try:
        s = socket.create_connection(("127.0.0.1", port), timeout=5)
    except OSError:
        refused += 1
        time.sleep(0.01)
        continue
    if i % 2:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    s.sendall(commands[i % len(commands)] + b"\r\n")
    s.close()
print("connections refused:", refused)
EOF
sed 's/^/     /' "$work/hostile.txt"
sleep 1
check "1,000 connections that close or reset after a built-in leave the program running" 'kill -0 "$pid" 2>/dev/null'

# A controller session: the replies and the items, in one connection.
/usr/bin/python3 - "$port" "$work/expected.txt" >"$work/session.txt" 2>&1 <<'EOF' || true
import socket, sys, time
port = int(sys.argv[1])
s = socket.create_connection(("127.0.0.1", port), timeout=10)
received = b""
def ask(line, want):
    global received
    s.sendall(line + b"\r\n")
    deadline = time.time() + 10
    while want not in received and time.time() < deadline:
        try:
            data = s.recv(65536)
        except socket.timeout:
            break
        if not data:
            break
        received += data
ask(b"STATUS?", b"-Connections")
ask(b"SERVICE_NAME?", b"-Service Name       : Radio One\r\n-")  # the second one
ask(b"NET_CONTROL_LOGON Check", b"GET_INFORMATION")
items = []
for i in range(1, 52):
    head = 'AppVer="4.0" Reference="L%d" ItemType="7" ItemTitle="Long %d ' % (i, i)
    text = head + "\xe9" * (1400 - len(head) - 1) + '"'
    items.append(text.encode("cp1252"))
    assert len(items[-1]) == 1400
s.sendall(b"SET LOG CURRENTITEMS," + b",".join(items) + b"\r\n")
time.sleep(1)
s.sendall(b'SET_CURRENT_ITEM AppVer="4.0" Reference="Q1" ItemType="7" '
          b'ItemTitle="Qu\x00ote ArtistName_1=Evil" ArtistName_1="Real\x00"\r\n')
time.sleep(1)
ask(b"NET_CONTROL?", b"-Controller         : Check")
print(received.decode("cp1252"))
title = lambda i: items[i - 1].decode("cp1252").split('ItemTitle="')[1][:-1]
# What the page must show: the quoted title whole, the artist after it, next items 1 and 50.
with open(sys.argv[2], "w", encoding="cp1252") as f:
    f.write("Quote ArtistName_1=Evil|Real|%s|%s" % (title(2), title(51)))
s.close()
EOF
sed 's/^/     /' "$work/session.txt" | grep -E 'Service Name|Controller|GRANTED' || true
check "the program still answers and grants control" 'grep -q "NET_CONTROL_GRANTED" "$work/session.txt"'
check "SERVICE_NAME? names the service" \
  '[ "$(grep -c -- "-Service Name       : Radio One" "$work/session.txt")" -ge 2 ]'
check "the controller kept control through the long list" 'grep -q -- "-Controller         : Check" "$work/session.txt"'
check "the 51-item list of 1,400-byte items was taken whole, a key inside a quoted title is no key, NUL bytes are dropped" \
  'grep -q "Received 51 items" "$root"/DebugFiles/*.log && wait_page "$root" "$(cat "$work/expected.txt")"'
check "no NUL byte reached the page or the debug log" '! grep -qaP "\x00" "$root/page.txt" "$root"/DebugFiles/*.log'
stop

# ---- 5. the generic file ----
root="$work/generic"
mkdir -p "$root/OlvaneKIV4"
printf '[KIVSource]\r\nItemTitle.Prefix=t=\r\nItemTitle.Suffix=|\r\n' >"$root/OlvaneKIV4/Generic.ini"
np="$root/nowplaying.txt"
seed "$root" "\"InfoSourceType\"=dword:00000033
\"InfoSourceFileName\"=\"$np\"" \
  '<KIV_NOW_ITEMTITLE>/<KIV_NEXT1_ITEMTITLE>/<KIV_NEXT2_ITEMTITLE>/<KIV_NEXT3_ITEMTITLE>/<KIV_NEXT4_ITEMTITLE>'
printf 't=One|\r\nt=Two|\r\nt=Three|\r\nt=Four|\r\nt=Five|' >"$np"
start "$root"
check "five lines fill the current and four next items" 'wait_page "$root" "One/Two/Three/Four/Five"'
sleep 1.1  # a new modification time
printf 't=Six|\r\nt=Seven|' >"$np"
check "a file of two lines empties next items 2 to 4" 'wait_page "$root" "Six/Seven///"'
stop

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
