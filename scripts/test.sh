#!/usr/bin/env bash
# Checks the layout of every C++ file and the layers of src/ over its includes
# (scripts/layer-check.py, docs/DEVELOPING.md "Layers"), builds everything, checks that each
# header compiles on its own, runs every test (headless), then each test program whole in one
# process, and clang-tidy;
# where clang is installed, also builds the fuzz targets and runs each for a few seconds
# (scripts/fuzz.sh runs them for longer); then installs into a temporary prefix and checks the
# installed programs and library (scripts/install-check.sh), makes the Debian package from the
# built tree and checks it in a clean Debian 12 root (scripts/package-check.sh: as root, with the
# network for apt), and last runs the suite again under the sanitizers. Installs all three package
# lists of scripts/setup.sh (run, build, test).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/format-check.sh
/usr/bin/python3 scripts/layer-check.py
bash scripts/build.sh
BUILD_DIR=${KESTRUNE_BUILD_DIR:-build}
# Every header of src/ compiles on its own (the layers' link lines are checked when CMake
# configures, the includes of every program again at each build).
cmake --build "$BUILD_DIR" -j "${KESTRUNE_JOBS:-$(nproc)}" --target kestrune_headers
export QT_QPA_PLATFORM=offscreen
(cd "$BUILD_DIR" && ctest --output-on-failure -j "${KESTRUNE_JOBS:-$(nproc)}" --timeout 300)
# The tests leave nothing in the source tree, Python's byte-code caches included.
left=$(find . -name __pycache__ -not -path './build*' -print)
[ -z "$left" ] || { echo "test: the tests left byte-code caches in the source tree: $left"; exit 1; }
# Each test program once more with all its tests in one process, side by side: a test that leaves
# global state behind (ctest runs one test per process and never sees it) fails the next one here.
bash scripts/whole-programs.sh "$BUILD_DIR"
# clang-tidy over src/ with the checks of .clang-tidy (scripts/tidy.sh): any finding fails.
bash scripts/tidy.sh
if command -v clang++ >/dev/null; then
  bash scripts/fuzz.sh "${KESTRUNE_FUZZ_SECONDS:-5}"
else
  echo "test: no clang++, the fuzz targets are not built"
fi
# The install rules, checked from a temporary prefix (scripts/install-check.sh).
# Either check ends with 77 when something it needs is missing here (said in one line; it fails
# instead under CI=true).
bash scripts/install-check.sh "$BUILD_DIR" || [ $? -eq 77 ]
# The package on a machine that has only the package: installed by apt-get into a clean root, the
# installed programs run there (scripts/package-check.sh).
bash scripts/package-check.sh "$BUILD_DIR" || [ $? -eq 77 ]

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer and with leak
# checks on (scripts/sanitize.sh, into build-sanitize/). KESTRUNE_SANITIZE=0 leaves it out.
if [ "${KESTRUNE_SANITIZE:-1}" != 0 ]; then
  bash scripts/sanitize.sh
else
  echo "test: KESTRUNE_SANITIZE=0, the sanitizer run is left out"
fi
