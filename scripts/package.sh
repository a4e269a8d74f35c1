#!/usr/bin/env bash
# Builds the Debian package olvanekiv4_<version>_amd64.deb into build-deb/ (or $KESTRUNE_DEB_DIR):
# the programs and the DAB link library configured for /usr, without the tests and benchmarks,
# stripped, with their run-time dependencies found by dpkg-shlibdeps (through `file`, in the build
# list). Install it, as root or with sudo, with
#   apt-get install ./build-deb/olvanekiv4_<version>_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh run build
DEB_DIR=${KESTRUNE_DEB_DIR:-build-deb}
# Debian's hardening flags (stack protector, fortified functions, read-only relocations bound
# at start).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$DEB_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DKESTRUNE_BUILD_TESTS=OFF -DKESTRUNE_BUILD_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" \
  "-DCMAKE_SHARED_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$DEB_DIR" -j "${KESTRUNE_JOBS:-$(nproc)}"
(cd "$DEB_DIR" && cpack -G DEB >/dev/null)
ls "$DEB_DIR"/olvanekiv4_*_amd64.deb
