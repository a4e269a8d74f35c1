#!/usr/bin/env bash
# Checks the install rules from outside, as a station or an outside host meets them:
#  1. `cmake --install` puts the programs, the DAB link library (SONAME link, headers, pkg-config
#     file, CMake package), desktop entries, icons, AppStream metadata, autostart entry, user
#     unit, man pages and documents below a temporary prefix; the entries, metadata, unit and man
#     pages pass their checkers where those are installed (scripts/setup.sh test);
#  2. the installed olvanekiv4 answers --version, and started offscreen on a fresh machine root
#     (one service, in a private network namespace) answers VERSION? on its control port and
#     writes its page from the installed example template;
#  3. a small C++ program builds against the installed library through pkg-config, and another
#     through its CMake package, and both run.
# Usage: scripts/install-check.sh [build folder] [control port number, 1 to 20]
# Needs: a built tree; root (the programs run in private network namespaces: unshare --net); the
# test packages of scripts/setup.sh; 150 MB free below $TMPDIR (/tmp). Without root, a tool or
# the room, it says what is missing in one line and is skipped (exit status 77), but fails under
# CI=true. The template unit's part needs systemd, /sys and private mounts too: where one is
# missing (a chroot whose "/" is no mount point) only that part is left out, said in one line
# first, but under CI=true the check fails. KEEP=1 keeps the work folder (prefix, machine root,
# debug log) for a look afterwards.
set -euo pipefail
build=${1:-build}
number=${2:-17}
cd "$(dirname "$0")/.."
source scripts/check-helpers.sh
needs "install check" cmake g++ pkg-config readelf ip unshare /usr/bin/python3
unshare --net true 2>/dev/null ||
  missing "install check" "it runs the programs in private network namespaces (unshare --net), which needs root"
room "install check" 150  # the prefix and the host programs peak at about 113 MB
# The template unit's part runs a user manager of systemd's, in a mount namespace of its own that
# needs the cgroup file systems below /sys/fs/cgroup (a chroot without /sys lacks them) and
# private mounts (a chroot whose "/" is no mount point cannot make them). Where one of them is
# missing, only that part is left out (or the check fails under CI=true).
unit_part="the template unit's run"
run_units=""
if [ ! -x /lib/systemd/systemd ] || ! command -v systemctl >/dev/null; then
  missing "install check" "it needs systemd (scripts/setup.sh installs it)" "$unit_part"
elif [ -z "$(ls -A /sys/fs/cgroup 2>/dev/null)" ]; then
  missing "install check" "no cgroup file system in /sys/fs/cgroup (a chroot without /sys?)" "$unit_part"
elif ! why=$(private_mounts); then
  missing "install check" "no private mounts here (a chroot whose / is no mount point?): $why" "$unit_part"
else
  run_units=1
fi
[ -x "$build/src/app/olvanekiv4" ] ||
  { echo "install check: FAIL: no program built in $build (build it first: scripts/build.sh)"; exit 1; }
work=$(mktemp -d)
cleanup() { if [ -n "${KEEP:-}" ]; then echo "work folder kept: $work"; else rm -rf "$work"; fi; }
trap cleanup EXIT
prefix=$work/prefix

# ---- 1: the files ----
cmake --install "$build" --prefix "$prefix" >"$work/install.txt"
libdir=$(dirname "$(find "$prefix" -name libdab.so.1 | head -1)")
for file in bin/olvanekiv4 bin/muxgate include/kestrune/dablink/DABClient.h include/kestrune/dablink/Muxgate.h \
  include/kestrune/dablink/DabTypes.h include/kestrune/dablink/DabExport.h \
  share/applications/com.kestrune.olvanekiv4.desktop share/applications/com.kestrune.muxgate.desktop \
  share/icons/hicolor/scalable/apps/com.kestrune.olvanekiv4.svg share/icons/hicolor/scalable/apps/com.kestrune.muxgate.svg \
  share/metainfo/com.kestrune.olvanekiv4.metainfo.xml share/metainfo/com.kestrune.muxgate.metainfo.xml \
  share/olvanekiv4/autostart/olvanekiv4.desktop lib/systemd/user/olvanekiv4.service lib/systemd/user/olvanekiv4@.service \
  share/man/man1/olvanekiv4.1.gz share/man/man1/muxgate.1.gz \
  share/doc/olvanekiv4/README.md share/doc/olvanekiv4/main-program.md share/doc/olvanekiv4/copyright \
  share/doc/olvanekiv4/examples/now-playing.xhtml share/doc/olvanekiv4/examples/dab-label.txt; do
  check "installs $file" "[ -s '$prefix/$file' ]"
done
for file in libdab.so libdab.so.1 pkgconfig/dab.pc cmake/dab/dabConfig.cmake cmake/dab/dabTargets.cmake; do
  check "installs <libdir>/$file" "[ -e '$libdir/$file' ]"
done
check "the developers' notes are not among the user's documents" "[ ! -e '$prefix/share/doc/olvanekiv4/DEVELOPING.md' ]"
check "libdab.so.1 is the library's SONAME" \
  "readelf -d '$libdir/libdab.so.1' | grep -q 'Library soname: \[libdab.so.1\]'"
check "the unit starts the installed program" \
  "grep -qx 'ExecStart=$prefix/bin/olvanekiv4 /MINIMIZED /SILENT' '$prefix/lib/systemd/user/olvanekiv4.service'"
if command -v desktop-file-validate >/dev/null; then
  for entry in "$prefix"/share/applications/*.desktop "$prefix"/share/olvanekiv4/autostart/olvanekiv4.desktop; do
    check "desktop-file-validate $(basename "$entry")" "[ -z \"\$(desktop-file-validate '$entry' 2>&1)\" ]"
  done
fi
if command -v appstreamcli >/dev/null; then
  for data in "$prefix"/share/metainfo/*.xml; do
    check "appstreamcli validate $(basename "$data")" "appstreamcli validate --no-net '$data' >'$work/appstream.txt' 2>&1"
  done
fi
if command -v systemd-analyze >/dev/null; then
  # A template is checked through an instance (the template's own path is not parsed).
  for unit in olvanekiv4.service olvanekiv4@Studio.service; do
    check "systemd-analyze verify $unit" \
      "[ -z \"\$(systemd-analyze verify --man=no '$prefix/lib/systemd/user/$unit' 2>&1)\" ]"
  done
fi
if command -v man >/dev/null; then
  for page in "$prefix"/share/man/man1/*.1.gz; do
    check "man shows $(basename "$page") without warnings" \
      "[ -z \"\$(MANWIDTH=80 man --warnings -E UTF-8 -l '$page' 2>&1 >/dev/null)\" ]"
  done
fi

# ---- 2: the installed program ----
check "the installed olvanekiv4 --version prints its version and exits 0" \
  "[ \"\$(env -u DISPLAY -u QT_QPA_PLATFORM '$prefix/bin/olvanekiv4' --version)\" = 'olvanekiv4 $(sed -n 's/^project(Kestrune.*VERSION \([0-9.]*\)).*/\1/p' CMakeLists.txt)' ]"
root=$work/root
page_hive "$root" "$prefix/share/doc/olvanekiv4/examples/now-playing.xhtml" "$root/now-playing.xhtml" "$number"
# In a namespace of its own: the control ports are fixed and other copies may be running.
unshare --net bash -c '
  ip link set lo up
  KESTRUNE_ROOT="$1" QT_QPA_PLATFORM=offscreen "$2/bin/olvanekiv4" /DEBUG /Profile=Studio >"$1/out.txt" 2>&1 &
  pid=$!
  source scripts/check-helpers.sh
  controller_session "$3" >"$1/answers.txt" 2>&1
  for _ in $(seq 100); do grep -qs "Salt &amp; Pepper" "$1/now-playing.xhtml" && break; sleep 0.1; done
  kill $pid; wait $pid
  echo "exit $?" >"$1/exit.txt"
' check "$root" "$prefix" "$((6900 + number))" || true
check "the installed olvanekiv4 answers VERSION? on its control port" \
  "grep -q '^-Version *: Kestrune Olvane KIV v4' '$root/answers.txt'"
check "it writes its page from the installed example, the item's values escaped" \
  "grep -qF '<p class=\"now\">$check_title_xml</p>' '$root/now-playing.xhtml' && grep -q 'Tom&apos;s Band' '$root/now-playing.xhtml'"
check "the page is well formed XML holding the title, with the no-cache lines a new file entry adds" \
  "xml_page '$root/now-playing.xhtml' && grep -q 'http-equiv=\"pragma\"' '$root/now-playing.xhtml'"
check "it loads its pictures (its tray icon is not empty)" \
  "grep -qs 'Shown Services OK' '$root'/DebugFiles/*.log && ! grep -qs 'The tray icon has no picture' '$root'/DebugFiles/*.log"
check "SIGTERM closes it with exit status 0" "grep -qx 'exit 0' '$root/exit.txt'"
[ "$failures" -eq 0 ] || { echo "--- answers"; cat "$root/answers.txt"; echo "--- output"; cat "$root/out.txt"; }

# ---- 2b: the template unit, run by a user manager of its own ----
# systemd --user runs only where the system booted with systemd: in a mount namespace of its own
# it is shown an empty /run with /run/systemd/system. The manager starts without the caller's
# display variables and its environment is set for each start, so nothing of the caller's
# (DISPLAY, QT_QPA_PLATFORM) reaches the program.
if [ -n "$run_units" ]; then
  units=$work/units
  mkdir -p "$units/home/.config/systemd/user" "$units/run"
  chmod 700 "$units/run"
  cp "$prefix"/lib/systemd/user/olvanekiv4*.service "$units/home/.config/systemd/user/"
  # A profile name with a blank: the instance is its escaped form and must reach the program whole.
  # Its machine root has the code page 65001 (UTF-8), the first run's the default 1252.
  profile="Studio 2"
  instance="olvanekiv4@$(systemd-escape "$profile").service"
  page_hive "$units/root" "$prefix/share/doc/olvanekiv4/examples/now-playing.xhtml" "$units/root/now-playing.xhtml" \
    "$number" "$profile" 65001
  unshare --mount --net --fork --pid --mount-proc bash -c '
    units=$1 instance=$2 port=$3
    ip link set lo up
    mount -t tmpfs tmpfs /run && mkdir -p /run/systemd/system
    export HOME=$units/home XDG_RUNTIME_DIR=$units/run
    # The manager keeps the environment it was started with (CI exports QT_QPA_PLATFORM).
    env -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY -u QT_QPA_PLATFORM /lib/systemd/systemd --user >"$units/manager.txt" 2>&1 &
    for _ in $(seq 300); do [ -S "$XDG_RUNTIME_DIR/systemd/private" ] && break; sleep 0.1; done
    # until STATE SECONDS: waits for the unit to reach the state
    until_state() {
      for _ in $(seq $(($2 * 10))); do
        [ "$(systemctl --user show -P ActiveState "$instance")" = "$1" ] && return 0
        sleep 0.1
      done
      return 1
    }
    show() { systemctl --user show -p ActiveState,Result,NRestarts,ExecMainCode,ExecMainStatus "$instance"; }
    systemctl --user unset-environment DISPLAY WAYLAND_DISPLAY XAUTHORITY QT_QPA_PLATFORM
    systemctl --user set-environment KESTRUNE_ROOT="$units/root"
    # No display: the unit must give up (failed), not restart for ever.
    systemctl --user start "$instance"
    until_state failed 90
    show >"$units/no-display.txt"
    systemctl --user reset-failed "$instance"
    # A start that fails at once with another status (127: a library missing) is started again
    # after 5 s, but not for ever: given up after three starts in five minutes.
    mkdir -p "$HOME/.config/systemd/user/olvanekiv4@.service.d"
    printf "[Service]\nExecStart=\nExecStart=/bin/sh -c \"exit 127\"\n" \
      >"$HOME/.config/systemd/user/olvanekiv4@.service.d/broken.conf"
    systemctl --user daemon-reload
    systemctl --user start "$instance"
    until_state failed 60
    show >"$units/broken.txt"
    rm -r "$HOME/.config/systemd/user/olvanekiv4@.service.d"
    systemctl --user daemon-reload
    systemctl --user reset-failed "$instance"
    # Offscreen: the profile named by the instance starts without the chooser.
    systemctl --user set-environment QT_QPA_PLATFORM=offscreen
    systemctl --user start "$instance"
    source scripts/check-helpers.sh
    controller_session "$port" utf-8 >"$units/answers.txt" 2>&1
    for _ in $(seq 100); do grep -qs "Salt &amp; Pepper" "$units/root/now-playing.xhtml" && break; sleep 0.1; done
    systemctl --user stop "$instance"
    show >"$units/stopped.txt"
    systemctl --user exit
    wait
  ' check "$units" "$instance" "$((6900 + number))" || true
  check "without a display, $instance gives up after three starts" \
    "grep -qx 'ActiveState=failed' '$units/no-display.txt' && [ \"\$(sed -n 's/^NRestarts=//p' '$units/no-display.txt')\" -le 3 ]"
  check "a start that fails at once with status 127 is given up after three starts" \
    "grep -qx 'ActiveState=failed' '$units/broken.txt' && grep -qx 'ExecMainStatus=127' '$units/broken.txt' && [ \"\$(sed -n 's/^NRestarts=//p' '$units/broken.txt')\" -le 3 ]"
  check "with one, it starts the profile \"$profile\" without the chooser and writes its page (code page 65001)" \
    "grep -qF '<p class=\"now\">$check_title_xml</p>' '$units/root/now-playing.xhtml' && xml_page '$units/root/now-playing.xhtml'"
  check "systemctl --user stop closes it with exit status 0 (the unit not failed)" \
    "grep -qx 'ActiveState=inactive' '$units/stopped.txt' && grep -qx 'ExecMainStatus=0' '$units/stopped.txt'"
  if [ "$failures" -ne 0 ]; then
    for f in no-display.txt broken.txt answers.txt stopped.txt manager.txt; do echo "--- $f"; cat "$units/$f" 2>/dev/null || true; done
  fi
fi

# ---- 3: a host program against the installed library ----
mkdir -p "$work/host"
cat >"$work/host/host.cpp" <<'CPP'
// A host of the DAB link library: a client and a server control, as an outside program makes them.
#include <QCoreApplication>
#include <cstdio>

#include "dablink/DABClient.h"
#include "dablink/Muxgate.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  kestrune::DABClient client;
  kestrune::Muxgate server;
  std::printf("DAB client time-out %d s\n", client.TimeOut());
  return client.TimeOut() == 10 ? 0 : 1;
}
CPP
export PKG_CONFIG_PATH=$libdir/pkgconfig
check "a host program builds against the library found through pkg-config" \
  "g++ -std=c++20 -fPIC '$work/host/host.cpp' -o '$work/host/host' \$(pkg-config --cflags --libs dab) -Wl,-rpath,\$(pkg-config --variable=libdir dab) 2>'$work/host/errors.txt'"
check "and runs" "'$work/host/host' >/dev/null"
cat >"$work/host/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(DabHost LANGUAGES CXX)
find_package(dab 4 REQUIRED)
add_executable(host host.cpp)
target_link_libraries(host PRIVATE Kestrune::dab)
set_target_properties(host PROPERTIES CXX_STANDARD 20)
CMAKE
check "a host program builds against the library's CMake package" \
  "cmake -S '$work/host' -B '$work/host/build' -G Ninja -DCMAKE_PREFIX_PATH='$prefix' >'$work/host/cmake.txt' 2>&1 && cmake --build '$work/host/build' >>'$work/host/cmake.txt' 2>&1"
check "and runs" "'$work/host/build/host' >/dev/null"
[ -s "$work/host/errors.txt" ] && cat "$work/host/errors.txt"

echo "install check: $failures failure(s)"
[ "$failures" -eq 0 ]
