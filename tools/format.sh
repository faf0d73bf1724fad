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
  # clang-format checks many files a run, runs in parallel, and names each line it would change:
  # a process per file cost CI two minutes on two cores.
  status=0
  report=$(sources . | xargs -r -P "$(nproc)" -n 64 "$CLANG_FORMAT" --style=file --dry-run --Werror 2>&1) \
    || status=$?
  unformatted=$(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$report" | sort -u)
  if [ "$status" != 0 ] && [ -z "$unformatted" ]; then
    echo "$report" >&2
    echo "format.sh: $CLANG_FORMAT failed" >&2
    exit 2
  fi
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
