#!/usr/bin/env bash
# Builds the program and starts it on the demo book, which is made on the first run:
#   tools/demo.sh [more arguments for the program, e.g. /RO]
# On a fresh Debian 12 machine, run as root, it first installs the packages the build needs.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${ZEMVIK_BUILD_DIR:-build}

PACKAGES=(cmake ninja-build g++ pkg-config libsqlite3-dev qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql
          libgl-dev qt6-translations-l10n adwaita-icon-theme libgtest-dev libgmock-dev)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" != 0 ]; then
    echo "These packages are needed first: ${missing[*]} (install them as root)." >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target zemvik zemvik-demo

DEMO_DIR=${ZEMVIK_DEMO_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/Zemvik/demo}
UDL=$("$BUILD/program/zemvik-demo" "$DEMO_DIR")
echo "Demo book: $DEMO_DIR/demo.zdb (data link $UDL)"
exec "$BUILD/program/zemvik" "$UDL" "$@"
