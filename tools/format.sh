#!/usr/bin/env bash
# Formats the C++ sources of one area with the tree's .clang-format, or checks the whole tree.
#   tools/format.sh platform/core    format every .cpp and .h under platform/core in place
#   tools/format.sh --check          list every file that formatting would change; exit 1 if any
# The tree is formatted one area per commit, so that a format-only commit holds nothing else.
set -euo pipefail
cd "$(dirname "$0")/.."
CLANG_FORMAT=${CLANG_FORMAT:-clang-format}
command -v "$CLANG_FORMAT" >/dev/null || { echo "format.sh: $CLANG_FORMAT is not installed" >&2; exit 2; }

usage() {
  echo "usage: tools/format.sh <folder>   (format the sources under it)" >&2
  echo "       tools/format.sh --check    (list the unformatted files of the tree)" >&2
  exit 2
}
[ $# -eq 1 ] || usage

# The sources git tracks under a folder (the whole tree for "."), generated files excluded.
sources() { git ls-files -- "$1/*.cpp" "$1/*.h"; }

if [ "$1" = "--check" ]; then
  # One clang-format per file, in parallel; a file whose formatted text differs is listed.
  unformatted=$(sources . | xargs -r -P "$(nproc)" -I{} sh -c \
    '"$0" --style=file "$1" | cmp -s - "$1" || echo "$1"' "$CLANG_FORMAT" {} | sort)
  if [ -n "$unformatted" ]; then
    echo "$unformatted"
    echo "$(echo "$unformatted" | wc -l) file(s) not formatted: run tools/format.sh <folder>" >&2
    exit 1
  fi
  exit 0
fi

case "$1" in -*) usage ;; esac
folder=${1%/}
[ -d "$folder" ] || { echo "format.sh: no folder $folder" >&2; exit 2; }
files=$(sources "$folder")
[ -n "$files" ] || { echo "format.sh: no sources under $folder" >&2; exit 2; }
echo "$files" | xargs -r -P "$(nproc)" -n 16 "$CLANG_FORMAT" --style=file -i
echo "formatted $(echo "$files" | wc -l) file(s) under $folder"
