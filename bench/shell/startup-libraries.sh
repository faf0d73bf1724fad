#!/usr/bin/env bash
# What the dynamic loader does before the program's main(): every library the program links (and
# the libraries those link), largest work first, with the relocations the loader applies to each
# and its size. Libraries the program loads later (the web module with the browser engine) are
# not among them.
#   bench/shell/startup-libraries.sh [program]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${ZEMVIK_BUILD_DIR:-build}
PROGRAM=${1:-$BUILD/program/zemvik}
{
  echo "$PROGRAM"
  ldd "$PROGRAM" | awk '/=> \// { print $3 }'
} | while read -r lib; do
  printf '%8d %6d KiB  %s\n' "$(readelf -rW "$lib" | grep -c '^[0-9a-f]')" "$(($(stat -Lc %s "$lib") / 1024))" "$lib"
done | sort -rn | awk '{ total += $1; print } END { printf "%8d relocations in %d files\n", total, NR }'
