#!/usr/bin/env bash
# Checks the relay output against peers that misbehave, with the real program (run it inside a
# private network namespace: the control ports are fixed):
#  flood   - a peer at the relay's address floods NET_CONTROL_GRANTED, then NET_CONTROL_REFUSED,
#            and never reads; the program's memory, the answer to VERSION? at its own control
#            port, the lateness of items and the debug log's growth are measured over 20 s each.
#  chain   - two copies A -> B (no ring): a controller at A brings a probe that names A's own hop;
#            a stranger that logs on at A next must be refused and its items must not reach B.
# Usage: scripts/relay-peers-check.sh [build folder] [flood|chain|all]
set -euo pipefail
build=${1:-build}
what=${2:-all}
program="$build/src/app/olvanekiv4"
[ -x "$program" ] || { echo "no program at $program"; exit 1; }
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ -n "${KEEP:-}" ]; then echo "work folder kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
source "$here/scripts/check-helpers.sh"
current='HKEY_LOCAL_MACHINE\Software\Kestrune\Olvane KIV v4\Profiles\Studio'

# seed ROOT CONTROL-PORT RELAY-PORT(0: none): one service fed by the controller, a File output
# writing the current title to page.txt at once, and a relay to 127.0.0.1 on the relay port.
seed() {
  local root=$1 control=$2 relay=$3 relaykey=""
  mkdir -p "$root"
  printf '<KIV_NOW_ITEMTITLE>' >"$root/page.tpl"
  if [ "$relay" != 0 ]; then
    relaykey="
[$current\\Service1\\KIVRelay]
\"NumberOutputs\"=dword:00000001

[$current\\Service1\\KIVRelay\\Output1]
\"KIVAddress\"=\"127.0.0.1\"
\"KIVPort\"=dword:$(printf %08x "$relay")
"
  fi
  hive "$root" "[$current]
\"NumberServices\"=dword:00000001

[$current\\Service1]
\"ServiceName\"=\"Radio One\"
\"InstantUpdate\"=dword:00000001
\"OlvaneTCPControlPort\"=dword:$(printf %08x "$control")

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
$relaykey"
}
launch() {  # root: starts the program on it, its pid appended to pids
  start_program "$1"
  pids+=("$pid")
  launched=$pid
}

flood() {
  local notice=$1 root="$work/flood-$1"
  seed "$root" 14 15
  /usr/bin/python3 "$here/tests/controllink/flooding_control_server.py" "$notice" 6915 >"$root/peer.txt" &
  pids+=($!)
  sleep 0.5
  launch "$root"
  local prog=$launched
  /usr/bin/python3 - "$prog" "$root" <<'EOF'
import os, socket, sys, threading, time
pid, root = int(sys.argv[1]), sys.argv[2]
def rss():
    with open(f"/proc/{pid}/status") as f:
        for l in f:
            if l.startswith("VmRSS:"): return int(l.split()[1]) // 1024
def logsize():
    d = os.path.join(root, "DebugFiles")
    return sum(os.path.getsize(os.path.join(d, n)) for n in os.listdir(d))
def ask(line):  # seconds to the answer (30 when none came)
    t = time.monotonic()
    try:
        s = socket.create_connection(("127.0.0.1", 6914), timeout=30)
        s.sendall(line + b"\r\n"); s.recv(4096); s.close()
    except OSError:
        return 30.0
    return time.monotonic() - t
studio = socket.create_connection(("127.0.0.1", 6914), timeout=30)
studio.sendall(b"NET_CONTROL_LOGON Studio\r\n"); time.sleep(0.3); studio.settimeout(None)
threading.Thread(target=lambda: [studio.recv(65536) for _ in iter(int, 1)], daemon=True).start()
rss0, log0, t0 = rss(), logsize(), time.monotonic()
late, versions, peak, i = [], [], rss0, 0
while time.monotonic() - t0 < 20:
    i += 1
    title = f"Item {i}"
    sent = time.monotonic()
    studio.sendall(f'SET_CURRENT_ITEM AppVer="4.0" Reference="R{i}" ItemType="7" ItemTitle="{title}"\r\n'.encode())
    while time.monotonic() - sent < 30:
        try:
            if open(os.path.join(root, "page.txt")).read() == title: break
        except OSError: pass
        time.sleep(0.005)
    late.append(time.monotonic() - sent)
    versions.append(ask(b"VERSION?"))
    peak = max(peak, rss())
    time.sleep(0.3)
print(f"RSS {rss0} MB -> {rss()} MB (peak {peak} MB) in {time.monotonic()-t0:.0f} s; "
      f"VERSION? max {max(versions)*1000:.0f} ms, median {sorted(versions)[len(versions)//2]*1000:.1f} ms; "
      f"items {len(late)}, lateness max {max(late)*1000:.0f} ms, median {sorted(late)[len(late)//2]*1000:.0f} ms; "
      f"debug log +{(logsize()-log0)/1e6:.2f} MB")
EOF
  echo "  connections the peer took: $(grep -c accepted "$root/peer.txt")"
  echo "  debug lines: grants traced $(grep -c 'control granted by' "$root"/DebugFiles/*.log || true)," \
    "refusals traced $(grep -c 'control refused by' "$root"/DebugFiles/*.log || true)," \
    "unasked $(grep -c 'unasked, ignored' "$root"/DebugFiles/*.log || true)," \
    "links dropped $(grep -c 'does not read what it is sent' "$root"/DebugFiles/*.log || true)"
  kill "$prog"; wait "$prog" 2>/dev/null || true
  kill "${pids[-2]}" 2>/dev/null || true
}

chain() {
  local a="$work/chain-A" b="$work/chain-B"
  seed "$b" 17 0
  seed "$a" 16 17
  launch "$b"; local pb=$launched
  launch "$a"; local pa=$launched
  /usr/bin/python3 - "$a" "$b" <<'EOF'
import glob, re, socket, sys, time
a, b = sys.argv[1:3]
def conn(name):
    s = socket.create_connection(("127.0.0.1", 6916), timeout=10)
    s.sendall(f"NET_CONTROL_LOGON {name}\r\n".encode())
    answer = b""
    while b"\r\n" not in answer: answer += s.recv(4096)
    return s, answer.split(b"\r\n")[0].decode()
def page(root):
    try: return open(root + "/page.txt").read()
    except OSError: return ""
def item(t): return f'SET_CURRENT_ITEM AppVer="4.0" Reference="R-{t}" ItemType="7" ItemTitle="{t}"\r\n'.encode()
time.sleep(1)  # A's relay logs on at B
studio, answer = conn("Studio A")
print("  studio at A:", answer)
hop = None
for _ in range(100):
    for f in glob.glob(a + "/DebugFiles/*.log"):
        m = re.findall(r"KIV_RELAY_PROBE ([0-9a-f]{12}\.1)", open(f, errors="replace").read())
        if m: hop = m[-1]
    if hop: break
    time.sleep(0.05)
print("  A's own hop, read from A's debug log:", hop)
studio.sendall(f"KIV_RELAY_PROBE {hop}\r\n".encode())
studio.sendall(item("Studio One"))
for _ in range(200):
    if page(b) == "Studio One": break
    time.sleep(0.02)
stranger, answer = conn("Stranger")
print("  stranger at A:", answer)
stranger.sendall(item("Stranger Song"))
time.sleep(1)
studio.sendall(item("Studio Two"))
for _ in range(200):
    if page(b) == "Studio Two": break
    time.sleep(0.02)
time.sleep(0.5)
stranger.sendall(item("Stranger Again"))
time.sleep(1)
print("  page at B:", repr(page(b)), "page at A:", repr(page(a)))
logb = "".join(open(f, errors="replace").read() for f in glob.glob(b + "/DebugFiles/*.log"))
print("  stranger items handled at B:", logb.count("Stranger Song") + logb.count("Stranger Again"))
EOF
  kill "$pa" "$pb"; wait "$pa" "$pb" 2>/dev/null || true
}

case $what in
  flood) for n in granted refused; do echo "flood of $n:"; flood $n; done ;;
  chain) echo "chain A -> B:"; chain ;;
  all) for n in granted refused; do echo "flood of $n:"; flood $n; done; echo "chain A -> B:"; chain ;;
esac
