#!/usr/bin/env bash
# Wall time from starting the program on the demo book to its main window showing the book,
# measured from the command line under Xvfb: the window's title names the book once the work
# layout with its tree is shown. Runs N times (default 10) after one warm-up start.
#   bench/shell/startup.sh [N]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${ZEMVIK_BUILD_DIR:-build}
N=${1:-10}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
UDL=$("$BUILD/program/zemvik-demo" "$WORK/book")
export XDG_CONFIG_HOME=$WORK/config
export ZEMVIK_BIN=$BUILD/program/zemvik ZEMVIK_UDL=$UDL
xvfb-run -a bash -c '
  run() {
    local start end pid
    start=$(date +%s%N)
    "$ZEMVIK_BIN" "$ZEMVIK_UDL" & pid=$!
    until xdotool search --name "^demo - " >/dev/null 2>&1; do sleep 0.005; done
    end=$(date +%s%N)
    kill $pid; wait $pid 2>/dev/null || true
    echo $(( (end - start) / 1000000 ))
  }
  run >/dev/null   # the first start fills the caches
  for i in $(seq '"$N"'); do run; done
' | sort -n | awk '{ a[NR] = $1 } END { printf "start to shown book: min %d ms, median %d ms, max %d ms (%d runs)\n", a[1], a[int((NR + 1) / 2)], a[NR], NR }'
