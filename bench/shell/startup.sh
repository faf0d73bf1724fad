#!/usr/bin/env bash
# Wall time from starting the program on the demo book to its main window showing the book,
# measured from the command line under Xvfb: the window's title names the book once the work
# layout with its tree is shown. Beside it the processor time the program's threads have run by
# then, which other work on the machine disturbs far less than the wall time. Runs N times
# (default 10) after one warm-up start.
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
# A display number of its own: runs of other scripts may stand on the first free ones.
xvfb-run -a -n $((200 + RANDOM % 500)) bash -c '
  run() {
    local start end pid cpu=0 t
    start=$(date +%s%N)
    "$ZEMVIK_BIN" "$ZEMVIK_UDL" & pid=$!
    until xdotool search --name "^demo - " >/dev/null 2>&1; do
      kill -0 $pid 2>/dev/null || { echo "the program ended before it showed the book" >&2; exit 1; }
      sleep 0.005
    done
    end=$(date +%s%N)
    kill -STOP $pid
    # The first figure of every thread schedstat: nanoseconds on a processor.
    for t in /proc/$pid/task/*/schedstat; do cpu=$(( cpu + $(cut -d" " -f1 "$t" 2>/dev/null || echo 0) )); done
    kill $pid; kill -CONT $pid; wait $pid 2>/dev/null || true
    echo $(( (end - start) / 1000000 )) $(( cpu / 1000000 ))
  }
  run >/dev/null   # the first start fills the caches
  for i in $(seq '"$N"'); do run; done
' | awk '
  function median(v, n,   i, j, t) {
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return v[int((n + 1) / 2)]
  }
  { wall[NR] = $1; cpu[NR] = $2 }
  END {
    n = NR; mw = median(wall, n); mc = median(cpu, n)
    printf "start to shown book: wall min %d ms, median %d ms, max %d ms; processor median %d ms, min %d ms (%d runs)\n", wall[1], mw, wall[n], mc, cpu[1], n
  }'
