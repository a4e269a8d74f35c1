# Helpers of the outside checks (sourced, not run): counted results, seeded machine roots and the
# program started on one.

failures=0
# check DESCRIPTION CONDITION: evaluates the condition and reports it; a failure is counted.
check() { if eval "$2"; then echo "ok   - $1"; else echo "FAIL - $1"; failures=$((failures + 1)); fi; }

# xml_page PAGE: the page parses as XML (a browser opening an .xhtml file parses it so).
xml_page() { /usr/bin/python3 -c 'import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])' "$1"; }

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

# page_hive MACHINE-ROOT TEMPLATE PAGE NUMBER [PROFILE]: the root's hive holds the profile PROFILE
# ("Studio" unless given) with one service whose control port is 6900 + NUMBER and one File
# output that writes TEMPLATE to PAGE (paths as the program sees them) at every new item, with
# the settings a new file entry of the dialog starts with (the no-cache lines added).
page_hive() {
  local current="HKEY_LOCAL_MACHINE\\Software\\Kestrune\\Olvane KIV v4\\Profiles\\${5:-Studio}"
  hive "$1" "[$current]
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

# controller_session PORT: a playout system's side on 127.0.0.1:PORT (waiting up to 30 s for the
# program to listen): VERSION?, the logon, then an item with characters a page must escape
# ("Salt & Pepper" by "Tom's Band"); prints what the program answered.
controller_session() {
  /usr/bin/python3 - "$1" <<'PY'
import socket, sys, time
port = int(sys.argv[1])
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
s.sendall(b'SET_CURRENT_ITEM AppVer="4.0" ItemType="7" ItemTitle="Salt & Pepper" ArtistName_1="Tom\'s Band"\r\n')
print(received.decode("latin-1"))
PY
}
