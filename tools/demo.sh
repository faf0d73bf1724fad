#!/usr/bin/env bash
# Builds the program and starts it on the demo book, which is made on the first run:
#   tools/demo.sh [more arguments for the program, e.g. /RO]
# On a fresh Debian 12 machine, run as root, it first installs the packages the build needs.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${ZEMVIK_BUILD_DIR:-build}

source tools/packages.sh
install_packages build run

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target zemvik zemvik-demo zemvik-db

DEMO_DIR=${ZEMVIK_DEMO_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/Zemvik/demo}
UDL=$("$BUILD/program/zemvik-demo" "$DEMO_DIR")
echo "Demo book: $DEMO_DIR/demo.zdb (data link $UDL)"
exec "$BUILD/program/zemvik" "$UDL" "$@"
