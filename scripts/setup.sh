#!/usr/bin/env bash
# Installs every Debian package the build, the programs and the tests need.
# Safe to run again: only missing packages are installed.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang clang-format
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libqt6sql6-sqlite libqt6svg6
  libgl-dev libxkbcommon-dev
  libcurl4-openssl-dev libzip-dev unzip
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  python3-pyftpdlib vsftpd icecast2 socat dbus-daemon openssl
  xvfb xauth x11-apps x11-utils imagemagick openbox trayer xdotool alsa-utils
  fonts-dejavu-core fonts-liberation2
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  # icecast2 asks questions through debconf; keep it quiet and do not start it as a service.
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi
