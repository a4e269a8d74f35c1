#!/usr/bin/env bash
# Checks the Debian package on a machine that has nothing but the package:
#  1. makes the package from the built tree (cpack on its install rules, for /usr: the same files
#     and Depends as scripts/package.sh's package, without building again; its library lies in
#     /usr/lib, the tree being configured for /usr/local), or takes the .deb given;
#  2. makes a clean Debian 12 root (`mmdebstrap --variant=apt bookworm`) and installs the package
#     there with `apt-get install --no-install-recommends ./olvanekiv4_<version>_amd64.deb` (the
#     network is used for apt only): what the programs need must be in the Depends, not come
#     through a recommendation of some library (libqt6sql6 recommends the SQLite driver, so
#     with recommendations a Depends without the driver would pass here and fail on a machine
#     that installs none);
#  3. runs the installed programs in the root, in a private network namespace and offscreen (the
#     offscreen platform comes with libqt6gui6): both answer --version; olvanekiv4 on a seeded
#     machine root takes a controller's item and writes its page from the installed example
#     through a File output; Muxgate answers a DAB client's logon and text; SIGTERM closes each
#     with exit status 0.
# Usage: scripts/package-check.sh [build folder | package .deb] [control port number, 1 to 20]
# Needs: root (through sudo otherwise, where the user may use it: it makes the root and changes
# into it); the network, to reach the Debian mirror (http://deb.debian.org/debian) for mmdebstrap
# and apt-get; 800 MB free below $TMPDIR (/tmp) for the root, taken back at the end; private
# mounts (not a chroot whose "/" is no mount point); the test packages of scripts/setup.sh
# (mmdebstrap). It takes two to three minutes. What is missing is said in one line first, and the check is then skipped
# (exit status 77), but fails under CI=true. KEEP=1 keeps the work folder (package, root, machine
# root, logs) for a look afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/check-helpers.sh
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null ||
    missing "package check" "it needs root (it makes a Debian root and changes into it), and there is no sudo: run it as root"
  # sudo asks for a password only where someone can type it (standard input a terminal); a user
  # who may not use it is told so in one line, not with sudo's own messages.
  if [ -t 0 ]; then why=$(sudo true 2>&1); else why=$(sudo -n true 2>&1); fi ||
    missing "package check" "it needs root (it makes a Debian root and changes into it), and sudo may not be used here ($(tail -1 <<<"$why")): run it as root"
  exec sudo CI="${CI:-}" KEEP="${KEEP:-}" bash scripts/package-check.sh "$@"
fi
from=${1:-build}
number=${2:-18}
needs "package check" mmdebstrap cpack dpkg-deb chroot unshare ip /usr/bin/python3
why=$(private_mounts) || missing "package check" "no private mounts here (a chroot whose / is no mount point?): $why"
room "package check" 800  # the package and the root with it peak at about 690 MB
mirror=http://deb.debian.org/debian
why=$(/usr/bin/python3 - "$mirror/dists/bookworm/InRelease" 2>&1 <<'PY'
import sys, urllib.request
try:
    urllib.request.urlopen(urllib.request.Request(sys.argv[1], method="HEAD"), timeout=20).close()
except Exception as e:
    sys.exit(str(getattr(e, "reason", e)))
PY
) || missing "package check" "it cannot reach the Debian mirror $mirror ($why): mmdebstrap and apt-get need the network"
work=$(mktemp -d)
cleanup() { if [ -n "${KEEP:-}" ]; then echo "work folder kept: $work"; else rm -rf "$work"; fi; }
trap cleanup EXIT
version=$(sed -n 's/^project(Kestrune.*VERSION \([0-9.]*\)).*/\1/p' CMakeLists.txt)
started=$(date +%s)

# ---- 1: the package ----
if [[ $from == *.deb ]]; then
  deb=$(basename "$from")
  cp "$from" "$work/$deb"
else
  cpack --config "$from/CPackConfig.cmake" -G DEB -B "$work/cpack" -D CPACK_PACKAGING_INSTALL_PREFIX=/usr \
    >"$work/cpack.txt" 2>&1 || { cat "$work/cpack.txt"; exit 1; }
  deb=olvanekiv4_${version}_amd64.deb
  mv "$work/cpack/$deb" "$work/"
  rm -rf "$work/cpack"
fi
echo "package check: $deb, Depends: $(dpkg-deb -f "$work/$deb" Depends)"

# ---- 2: a clean root with the package ----
root=$work/root
mmdebstrap --quiet --variant=apt bookworm "$root" >"$work/mmdebstrap.txt" 2>&1 ||
  { cat "$work/mmdebstrap.txt"; exit 1; }
before=$(chroot "$root" dpkg-query -W -f='${Package}\n' | wc -l)
echo "package check: the package made and the clean root ready, $(($(date +%s) - started)) s in"
cp "$work/$deb" "$root/root/"
# in_root COMMAND...: runs the command in the root with /proc, /dev and a /tmp of its own
# mounted, in a mount namespace of its own (nothing stays mounted afterwards).
in_root() {
  unshare --mount bash -c 'r=$1; shift
    mount -t proc proc "$r/proc" && mount --rbind /dev "$r/dev" && mount -t tmpfs tmpfs "$r/dev/shm" &&
      mount -t tmpfs -o mode=1777 tmpfs "$r/tmp" &&
      exec chroot "$r" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"' in_root "$root" "$@"
}
in_root bash -c "cd /root && apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends ./$deb" \
  >"$work/apt.txt" 2>&1 </dev/null || true
check "apt-get installs $deb into a clean Debian 12 root" \
  "chroot '$root' dpkg-query -W -f='\${Status}' olvanekiv4 2>/dev/null | grep -qx 'install ok installed'"
[ "$failures" -eq 0 ] || { tail -20 "$work/apt.txt"; exit 1; }
after=$(chroot "$root" dpkg-query -W -f='${Package}\n' | wc -l)
echo "package check: the root had $before packages, $after with the package, $(($(date +%s) - started)) s in"
check "the package pulls in no development package or compiler" \
  "! chroot '$root' dpkg-query -W -f='\${Package}\n' | grep -E -- '-dev\$|^(gcc|g\+\+|clang|cmake)(-[0-9]+)?\$'"

# ---- 3: the installed programs ----
check "the installed olvanekiv4 --version prints its version" \
  "[ \"\$(in_root /usr/bin/olvanekiv4 --version)\" = 'olvanekiv4 $version' ]"
check "the installed muxgate --version prints its version" \
  "[ \"\$(in_root /usr/bin/muxgate --version)\" = 'muxgate $version' ]"
# The machine root, as the programs in the root see it: /machine.
machine=$root/machine
page_hive "$machine" /usr/share/doc/olvanekiv4/examples/now-playing.xhtml /machine/now-playing.xhtml "$number"
dab_port=4000
mkdir -p "$machine/Muxgate"
printf '[General]\nListenPort=%s\nServiceCount=1\n\n[Service1]\nName=Radio One\nPassword=secret\nDefaultText=Radio One\n' \
  "$dab_port" >"$machine/Muxgate/services.ini"
chmod 600 "$machine/Muxgate/services.ini"
# The client's sides run here (the root has no Python), in the same network namespace.
unshare --mount --net bash -c '
  root=$1 machine=$2 control=$3 dab=$4
  ip link set lo up
  mount -t proc proc "$root/proc"; mount --rbind /dev "$root/dev"; mount -t tmpfs tmpfs "$root/dev/shm"
  mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
  run() { exec chroot "$root" env -i HOME=/root PATH=/usr/bin:/bin KESTRUNE_ROOT=/machine QT_QPA_PLATFORM=offscreen "$@"; }
  # stop PID NAME: SIGTERM, then up to 30 s for the program to end (killed after that); its exit
  # status goes to NAME.exit.
  stop() {
    kill "$1" 2>/dev/null
    for _ in $(seq 300); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$1" 2>/dev/null; then kill -KILL "$1"; wait "$1"; echo "still running 30 s after SIGTERM" >"$machine/$2.exit"
    else wait "$1"; echo "exit $?" >"$machine/$2.exit"; fi
  }
  run /usr/bin/olvanekiv4 /DEBUG /Profile=Studio >"$machine/olvanekiv4.txt" 2>&1 &
  main=$!
  run /usr/bin/muxgate /DEBUG >"$machine/muxgate.txt" 2>&1 &
  muxgate=$!
  source scripts/check-helpers.sh
  controller_session "$control" >"$machine/answers.txt" 2>&1
  for _ in $(seq 100); do grep -qs "Salt &amp; Pepper" "$machine/now-playing.xhtml" && break; sleep 0.1; done
  /usr/bin/python3 - "$dab" >"$machine/dab.txt" 2>&1 <<'"'PY'"'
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
def ask(line, count):
    """Sends the line and waits for the server to have answered COUNT lines in all."""
    global received
    s.sendall(line)
    end = time.time() + 10
    while received.count(b"\r") < count and time.time() < end:
        data = s.recv(65536)
        if not data:
            break
        received += data
ask(b"RS_DLS_CLIENT\r", 1)
ask(b"RS_DLS_VERSION 1\r", 2)
ask(b"SERVICE Radio One\rPASSWORD secret\r", 3)
ask(b"SET_DLS Salt & Pepper\r", 4)
ask(b"CLOSE_DLS\r", 5)
print(received.decode("latin-1").replace("\r", "\n"), end="")
PY
  stop $main olvanekiv4
  stop $muxgate muxgate
' check "$root" "$machine" "$((6900 + number))" "$dab_port" || true
check "the installed olvanekiv4 answers VERSION? on its control port" \
  "grep -q '^-Version *: Kestrune Olvane KIV v4' '$machine/answers.txt'"
check "it writes its page from the installed example, the item's values escaped" \
  "grep -qF '<p class=\"now\">$check_title_xml</p>' '$machine/now-playing.xhtml' && grep -q 'Tom&apos;s Band' '$machine/now-playing.xhtml'"
check "the page is well formed XML holding the title, with the no-cache lines a new file entry adds" \
  "xml_page '$machine/now-playing.xhtml' && grep -q 'http-equiv=\"pragma\"' '$machine/now-playing.xhtml'"
check "the installed muxgate answers a DAB client: server, version, logon, text, close" \
  "[ \"\$(tr '\n' ' ' <'$machine/dab.txt')\" = 'RS_DLS_SERVER OK OK OK OK ' ]"
check "the installed olvanekiv4 loads its pictures (its tray icon is not empty: Qt's SVG module is there)" \
  "grep -qs 'Shown Services OK' '$machine'/DebugFiles/*.log && ! grep -qs 'The tray icon has no picture' '$machine'/DebugFiles/*.log"
check "SIGTERM closes olvanekiv4 with exit status 0" "grep -qx 'exit 0' '$machine/olvanekiv4.exit'"
check "SIGTERM closes muxgate with exit status 0" "grep -qx 'exit 0' '$machine/muxgate.exit'"
if [ "$failures" -ne 0 ]; then
  for f in answers.txt dab.txt olvanekiv4.txt olvanekiv4.exit muxgate.txt muxgate.exit; do
    echo "--- $f"; cat "$machine/$f" 2>/dev/null || true
  done
  for log in "$machine"/DebugFiles/*.log; do echo "--- $(basename "$log"), its end"; tail -5 "$log"; done
fi

echo "package check: $failures failure(s), $(($(date +%s) - started)) s"
[ "$failures" -eq 0 ]
