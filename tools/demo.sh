#!/usr/bin/env bash
# Builds the program and starts it on the demo book, which is made on the first run:
#   tools/demo.sh [more arguments for the program, e.g. /RO]
# On a fresh Debian 12 machine, run as root, it first installs the packages the build needs.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${ZEMVIK_BUILD_DIR:-build}

source tools/packages.sh
install_packages build run

# The program is compiled optimised, in batches of a target's files and without debug information:
# a few minutes on the first run, where file by file with debug information took a quarter of an
# hour. ZEMVIK_DEBUG=1 builds for the debugger instead (debug information, file by file).
if [ -n "${ZEMVIK_DEBUG:-}" ]; then
  CONFIG=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEM_UNITY=OFF)
else
  CONFIG=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DZEM_UNITY=ON)
fi
cmake -S . -B "$BUILD" -G Ninja "${CONFIG[@]}" >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target zemvik zemvik-demo zemvik-db

DEMO_DIR=${ZEMVIK_DEMO_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/Zemvik/demo}
UDL=$("$BUILD/program/zemvik-demo" "$DEMO_DIR")
echo "Demo book: $DEMO_DIR/demo.zdb (data link $UDL)"
exec "$BUILD/program/zemvik" "$UDL" "$@"
