# Helpers of the outside checks (sourced, not run): counted results, seeded machine roots and the
# program started on one.

failures=0
# missing CHECK-NAME REASON [PART]: a prerequisite of the check is missing, said in one line.
# Outside CI the check is skipped (exit status 77, as automake counts a skipped test), or with
# PART only that part of it is left out and the check goes on; under CI (CI=true) everything must
# be in place, and the check fails (exit status 1).
missing() {
  if [ "${CI:-}" = true ]; then
    echo "$1: FAIL: ${3:+$3: }$2 (CI=true: nothing may be missing)"
    exit 1
  fi
  if [ -n "${3:-}" ]; then
    echo "$1: $3 left out: $2"
    return 0
  fi
  echo "$1: skipped: $2"
  exit 77
}
# needs CHECK-NAME TOOL...: each tool is a command here, or the check ends with `missing`.
needs() {
  local name=$1 tool; shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null || missing "$name" "it needs $tool (scripts/setup.sh installs it)"
  done
}
# room CHECK-NAME MB: at least MB megabytes are free below $TMPDIR (/tmp), where the check makes
# its work folder, or the check ends with `missing` (rather than with some tool's "No space left
# on device" half-way).
room() {
  local below=${TMPDIR:-/tmp} free
  free=$(($(df -Pk "$below" | awk 'NR == 2 { print $4 }') / 1024))
  [ "$free" -ge "$2" ] || missing "$1" "it needs about $2 MB free below $below, which has $free MB"
}
# private_mounts: whether a mount namespace of its own can make its mounts private; says why not
# on standard output. In a chroot whose "/" is no mount point unshare cannot ("cannot change
# root filesystem propagation").
private_mounts() {
  local why
  why=$(unshare --mount true 2>&1) && return 0
  echo "${why:-unshare --mount failed}"
  return 1
}
# check DESCRIPTION CONDITION: evaluates the condition and reports it; a failure is counted.
check() { if eval "$2"; then echo "ok   - $1"; else echo "FAIL - $1"; failures=$((failures + 1)); fi; }

# The item's title of controller_session: characters a page must escape, and accented letters
# that a page must be in the encoding it declares to hold.
check_title="Salt & Pepper (Café del Mar mix)"
check_title_xml="Salt &amp; Pepper (Café del Mar mix)"

# xml_page PAGE: the page parses as XML (a browser opening an .xhtml file parses it so), and its
# item on air ('class="now"') is controller_session's title.
xml_page() {
  /usr/bin/python3 - "$1" "$check_title" <<'PY'
import sys, xml.etree.ElementTree as E
try:
    now = [e.text for e in E.parse(sys.argv[1]).iter() if e.get("class") == "now"]
except E.ParseError as e:
    sys.exit("%s: %s" % (sys.argv[1], e))
if now != [sys.argv[2]]:
    sys.exit("the item on the page is %r, not %r" % (now, sys.argv[2]))
PY
}

# hive MACHINE-ROOT SECTIONS: the root's HKEY_LOCAL_MACHINE hive holds just these sections (the
# text of a registry export, one line per line; the file gets the export's header and CRLF ends).
hive() {
  mkdir -p "$1/registry"
  { printf 'Windows Registry Editor Version 5.00\r\n\r\n'; printf '%s' "$2" | sed 's/$/\r/'; } \
    >"$1/registry/HKEY_LOCAL_MACHINE.reg"
  chmod 600 "$1/registry/HKEY_LOCAL_MACHINE.reg"
}

# start_program MACHINE-ROOT [ARGUMENTS...]: starts $program on that root with /DEBUG
# /Profile=Studio and the arguments, offscreen unless $on_display is set (then on $DISPLAY), and
# waits until its services are shown; $pid is the program's.
start_program() {
  local root=$1; shift
  if [ -n "${on_display:-}" ]; then
    KESTRUNE_ROOT="$root" "$program" /DEBUG /Profile=Studio "$@" >"$root/out.txt" 2>&1 &
  else
    KESTRUNE_ROOT="$root" QT_QPA_PLATFORM=offscreen "$program" /DEBUG /Profile=Studio "$@" >"$root/out.txt" 2>&1 &
  fi
  pid=$!
  for _ in $(seq 100); do
    grep -qs "Shown Services OK" "$root"/DebugFiles/*.log && return 0
    sleep 0.1
  done
  echo "the program did not start"; cat "$root/out.txt"; return 1
}
# stop_program: ends the program that start_program started.
stop_program() {
  kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""
}

# page_hive MACHINE-ROOT TEMPLATE PAGE NUMBER [PROFILE] [CODE-PAGE]: the root's hive holds the
# profile PROFILE ("Studio" unless given) with one service whose control port is 6900 + NUMBER and
# one File output that writes TEMPLATE to PAGE (paths as the program sees them) at every new item,
# with the settings a new file entry of the dialog starts with (the no-cache lines added); and the
# code page CODE-PAGE when given (else none: 1252).
page_hive() {
  local current="HKEY_LOCAL_MACHINE\\Software\\Kestrune\\Olvane KIV v4\\Profiles\\${5:-Studio}"
  local codepage=""
  [ -z "${6:-}" ] || codepage="[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kestrune]
\"CodePage\"=dword:$(printf %08x "$6")

"
  hive "$1" "$codepage[$current]
\"NumberServices\"=dword:00000001

[$current\\Service1]
\"ServiceName\"=\"Radio One\"
\"InstantUpdate\"=dword:00000001
\"OlvaneTCPControlPort\"=dword:$(printf %08x "$4")

[$current\\Service1\\FileFTP]
\"NumberOutputs\"=dword:00000001
\"UpdateInterval\"=dword:00000000

[$current\\Service1\\FileFTP\\Output1]
\"UseFTPServer\"=dword:00000000
\"NumberFiles\"=dword:00000001

[$current\\Service1\\FileFTP\\Output1\\File1]
\"SourceFileName\"=\"$2\"
\"DestinationFileName\"=\"$3\"
"
}

# controller_session PORT [ENCODING]: a playout system's side on 127.0.0.1:PORT (waiting up to
# 30 s for the program to listen): VERSION?, the logon, then an item with characters a page must
# escape ($check_title by "Tom's Band"), its line in ENCODING (Python's name of the program's
# code page: cp1252 unless given); prints what the program answered.
controller_session() {
  /usr/bin/python3 - "$1" "$check_title" "${2:-cp1252}" <<'PY'
import socket, sys, time
port = int(sys.argv[1])
title, encoding = sys.argv[2], sys.argv[3]
deadline = time.time() + 30
while True:
    try:
        s = socket.create_connection(("127.0.0.1", port), timeout=10)
        break
    except OSError:
        if time.time() > deadline:
            sys.exit("nothing listens on %d" % port)
        time.sleep(0.1)
received = b""
def ask(line, want):
    global received
    s.sendall(line + b"\r\n")
    end = time.time() + 10
    while want not in received and time.time() < end:
        data = s.recv(65536)
        if not data:
            break
        received += data
ask(b"VERSION?", b"-Version")
ask(b"NET_CONTROL_LOGON Check", b"GET_INFORMATION")
s.sendall(('SET_CURRENT_ITEM AppVer="4.0" ItemType="7" ItemTitle="%s" ArtistName_1="Tom\'s Band"\r\n' % title).encode(encoding))
print(received.decode("latin-1"))
PY
}
