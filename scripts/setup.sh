#!/usr/bin/env bash
# Installs the missing Debian packages of the lists named as arguments (default: all three):
#   run    what the installed programs need: the Qt, curl, zip and SQLite run-time libraries
#   build  the compiler, CMake, Ninja, the libraries' development files, and `file` (CPack's
#          dpkg-shlibdeps step needs it to make the package)
#   test   what only the tests and CI need: GoogleTest and Google Benchmark, the FTP, streaming
#          and proxy servers the tests start themselves (vsftpd, icecast2, squid, pyftpdlib,
#          socat), the X server and desktop tools of the window checks, clang and its fuzzer
#          run-time for the fuzz targets, clang-format and clang-tidy (scripts/tidy.sh), git (the
#          layout check lists the tracked files), the zone data of the time-zone tests, ip for
#          the checks in a private network namespace, the packaging checkers (lintian,
#          desktop-file-utils, appstream, systemd's unit checker), mmdebstrap for the package
#          check in a clean Debian root (scripts/package-check.sh), and sudo (the checks' case
#          of a user who may not use it)
# Safe to run again: only missing packages are installed. A test server package that starts a
# system service when installed (vsftpd, icecast2, squid) is installed with its start refused
# and its service left disabled: the tests start their own copy on 127.0.0.1.
set -euo pipefail

RUN_PACKAGES=(
  libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6serialport6 libqt6printsupport6
  libqt6sql6 libqt6sql6-sqlite libqt6xml6 libqt6dbus6 libqt6svg6 qt6-qpa-plugins
  libcurl4 libzip4 fonts-dejavu-core
)
BUILD_PACKAGES=(
  build-essential cmake ninja-build pkg-config python3 dpkg-dev
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev
  libgl-dev libxkbcommon-dev
  libcurl4-openssl-dev libzip-dev unzip file
)
TEST_PACKAGES=(
  clang libclang-rt-14-dev clang-format clang-tidy git tzdata iproute2
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  python3-pyftpdlib python3-cryptography vsftpd icecast2 squid socat dbus-daemon openssl
  xvfb xauth x11-apps x11-utils imagemagick openbox trayer xdotool alsa-utils
  fonts-liberation2
  lintian desktop-file-utils appstream systemd mmdebstrap sudo
)
# Packages whose installation enables and starts a system service.
SERVICE_PACKAGES=(vsftpd icecast2 squid)

lists=("$@")
[ ${#lists[@]} -gt 0 ] || lists=(run build test)
wanted=()
for list in "${lists[@]}"; do
  case $list in
    run) wanted+=("${RUN_PACKAGES[@]}") ;;
    build) wanted+=("${BUILD_PACKAGES[@]}") ;;
    test) wanted+=("${TEST_PACKAGES[@]}") ;;
    *) echo "setup: unknown list '$list' (run, build, test)" >&2; exit 2 ;;
  esac
done

# One dpkg-query for all of them: a run of run.sh with nothing missing stays quick.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null | awk '/ install ok installed$/ {print $1}' || true)
missing=()
for p in "${wanted[@]}"; do
  grep -qx "$p" <<<"$installed" || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

services=()
for p in "${missing[@]}"; do
  for s in "${SERVICE_PACKAGES[@]}"; do [ "$p" = "$s" ] && services+=("$s"); done
done
policy=/usr/sbin/policy-rc.d
saved_policy=$policy.kestrune-saved
placed_policy=""
if [ ${#services[@]} -gt 0 ]; then
  # invoke-rc.d asks this file whether a package may start its service: 101 means "no". One the
  # machine has already is set aside for the install and put back afterwards.
  if [ -e "$policy" ]; then $SUDO mv "$policy" "$saved_policy"; fi
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
  $SUDO chmod 755 "$policy"
  placed_policy=1
fi
restore_policy() {
  if [ -n "$placed_policy" ]; then
    $SUDO rm -f "$policy"
    if [ -e "$saved_policy" ]; then $SUDO mv "$saved_policy" "$policy"; fi
  fi
}
trap restore_policy EXIT

$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null

# The service is not started at boot either (systemd and System V links alike).
for s in "${services[@]}"; do
  if command -v deb-systemd-helper >/dev/null; then $SUDO deb-systemd-helper disable "$s.service" >/dev/null 2>&1 || true; fi
  if [ -e "/etc/init.d/$s" ]; then $SUDO update-rc.d "$s" disable >/dev/null 2>&1 || true; fi
  echo "setup: $s is installed for the tests only; its system service is disabled"
done
