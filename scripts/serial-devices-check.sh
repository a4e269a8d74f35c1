#!/usr/bin/env bash
# Checks the IP/serial output's TCP link against devices that end connections in different ways,
# with the real program. Each device runs in a private network namespace of its own (the control
# port is fixed), all at once: a controller sends three items 8 s apart, and the device counts
# the whole texts it read; the daily log's lines are counted beside them.
#  unread   - a new text: closes without reading it (a reset); the same text again it reads
#  take5    - a new text: reads 5 bytes of it and closes (a reset)
#  hangup   - hangs up in order after each line
#  idle     - hangs up in order on a connection quiet for 3 s
#  resetread - reads each line whole, then resets the connection
#  powercut - forgets the connection after each line, without a word (TCP_REPAIR): the next text
#             meets a reset
#  nft      - reads as usual; after the first item an nftables rule resets the link for a second
# Usage: scripts/serial-devices-check.sh [build folder] [devices...]   (as root: namespaces)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
shift || true
devices=("$@")
[ ${#devices[@]} -gt 0 ] || devices=(unread take5 hangup idle resetread powercut nft)
program="$build/src/app/olvanekiv4"
[ -x "$program" ] || { echo "no program at $program"; exit 1; }
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] && echo "work folder kept: $work" || rm -rf "$work"' EXIT
source "$here/scripts/check-helpers.sh"
current='HKEY_LOCAL_MACHINE\Software\Kestrune\Olvane KIV v4\Profiles\Studio'

cat >"$work/device.py" <<'PY'
import select, socket, struct, sys, time
mode, out = sys.argv[1], sys.argv[2]
srv = socket.socket()
srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
srv.bind(("127.0.0.1", 7300))
srv.listen(4)
conns, data, last, had = [], {}, {}, set()
texts, connections = [], 0
def close(s, reset=False, forget=False):
    if reset:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    if forget:
        s.setsockopt(socket.IPPROTO_TCP, 19, 1)  # TCP_REPAIR: gone without a word
    conns.remove(s)
    s.close()
end = time.time() + float(sys.argv[3])
while time.time() < end:
    r, _, _ = select.select([srv] + conns, [], [], 0.2)
    for s in [s for s in conns if mode == "idle" and time.time() - last[s] > 3]:
        close(s)
    for s in r:
        if s is srv:
            c, _ = srv.accept()
            conns.append(c); data[c] = b""; last[c] = time.time(); connections += 1
            continue
        if s not in conns:
            continue
        if mode in ("unread", "take5"):
            new = s.recv(65536, socket.MSG_PEEK)
            if new and new not in had:
                had.add(new)
                if mode == "take5":
                    data[s] += s.recv(5)
                close(s)  # bytes left unread: the close is a reset
                continue
        chunk = s.recv(65536)
        if not chunk:
            close(s)
            continue
        last[s] = time.time()
        data[s] += chunk
        while b"\r\n" in data[s]:
            line, data[s] = data[s].split(b"\r\n", 1)
            texts.append(line.decode("latin-1"))
            if mode == "hangup":
                close(s)
            elif mode == "resetread":
                close(s, reset=True)
            elif mode == "powercut":
                close(s, forget=True)
            if s not in conns:
                break
with open(out, "w") as f:
    f.write("%d\n" % connections)
    f.write("\n".join(texts) + "\n")
PY

# one DEVICE: the program, the device and a controller in a namespace; prints a table row.
one() {
  local device=$1 root="$work/$1"
  mkdir -p "$root"
  hive "$root" "[$current]
\"NumberServices\"=dword:00000001

[$current\\Service1]
\"ServiceName\"=\"Radio One\"
\"InstantUpdate\"=dword:00000001
\"OlvaneTCPControlPort\"=dword:00000001
\"LoggingPath\"=\"$root/KIVMessages\"

[$current\\Service1\\Serial]
\"NumberOutputs\"=dword:00000001
\"UpdateInterval\"=dword:00000000

[$current\\Service1\\Serial\\Output1]
\"Mode\"=dword:00000001
\"Address\"=\"127.0.0.1:7300\"
\"Settings\"=\"\"
\"SimpleTextFormat\"=\"NOW:<KIV_NOW_ITEMTITLE>\"
\"AppendCharsFormat\"=\"{0D}{0A}\"
"
  unshare --net bash -c '
    set -e
    ip link set lo up
    device=$1 root=$2 work=$3 here=$4 program=$5
    /usr/bin/python3 "$work/device.py" "$device" "$root/device.txt" 36 &
    dev=$!
    sleep 0.3
    KESTRUNE_ROOT="$root" QT_QPA_PLATFORM=offscreen "$program" /DEBUG /Profile=Studio >"$root/out.txt" 2>&1 &
    prog=$!
    for _ in $(seq 100); do
      grep -qs "Shown Services OK" "$root"/DebugFiles/*.log && break
      sleep 0.1
    done
    item() { echo "SET_CURRENT_ITEM AppVer=\"4.0\" ItemType=\"7\" ItemTitle=\"$1\" ArtistName_1=\"Band\""; }
    {
      sleep 1; item One; sleep 8; item Two
      if [ "$device" = nft ]; then
        # The link is reset while the next item goes out, then the network is back.
        nft add table inet e
        nft add chain inet e out "{ type filter hook output priority 0; }"
        nft add rule inet e out tcp dport 7300 tcp flags \& \(syn \| ack\) == ack reject with tcp reset
        sleep 0.3; item Three; sleep 1; nft delete table inet e; sleep 7
      else
        sleep 8; item Three; sleep 8
      fi
    } | /usr/bin/python3 "$here/tests/console/controller_client.py" --port 6901 >"$root/controller.txt" 2>&1 || true
    wait $dev || true
    kill $prog 2>/dev/null; wait $prog 2>/dev/null || true
  ' _ "$device" "$root" "$work" "$here" "$program"
  local connections texts logs per
  connections=$(head -1 "$root/device.txt")
  texts=$(tail -n +2 "$root/device.txt" | grep -c . || true)
  logs=$(cat "$root"/KIVMessages/Serial-127.0.0.1_7300/*.log 2>/dev/null | grep -c . || true)
  per=$(tail -n +2 "$root/device.txt" | grep . | sort | uniq -c | awk '{printf "%s%s x%s", (NR>1?", ":""), $2, $1}' || true)
  echo "| $device | $connections | $texts | $logs | $per |"
}

echo "| device | connections | whole texts read | daily-log lines | texts |"
echo "|---|---|---|---|---|"
for d in "${devices[@]}"; do one "$d" >"$work/$d.row" & done
wait
for d in "${devices[@]}"; do cat "$work/$d.row"; done
