#!/usr/bin/env bash
# Wall time from starting the program on the demo book to its main window showing the book,
# measured from the command line under Xvfb: the window's title names the book once the work
# layout with its tree is shown. Beside it the processor time the program's threads have run by
# then, which other work on the machine disturbs far less than the wall time. Runs N times
# (default 10) after one warm-up start.
# With --logon the book has a user: the start is timed to the logon dialog, the user's name and
# password are typed into it, and the logon is timed from the Enter to the book shown.
#   bench/shell/startup.sh [--logon] [N]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${ZEMVIK_BUILD_DIR:-build}
LOGON=0
if [ "${1:-}" = --logon ]; then LOGON=1; shift; fi
N=${1:-10}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
UDL=$("$BUILD/program/zemvik-demo" "$WORK/book")
if [ $LOGON = 1 ]; then
  # The book's first user administers it; the password is a throwaway of this run.
  "$BUILD/database/tool/zemvik-db" call "$UDL" "{call bp_user_create} ?, ?" s:anna s:anna-pass >/dev/null
fi
export XDG_CONFIG_HOME=$WORK/config
export ZEMVIK_BIN=$BUILD/program/zemvik ZEMVIK_UDL=$UDL ZEMVIK_LOGON=$LOGON
# A display number of its own: runs of other scripts may stand on the first free ones.
xvfb-run -a -n $((200 + RANDOM % 500)) bash -c '
  wait_for() { # a window whose title matches $1, while the program runs
    until xdotool search --name "$1" >/dev/null 2>&1; do
      kill -0 $pid 2>/dev/null || { echo "the program ended before it showed $2" >&2; exit 1; }
      sleep 0.005
    done
  }
  run() {
    local start end pid cpu=0 t logon=0 entered w
    start=$(date +%s%N)
    "$ZEMVIK_BIN" "$ZEMVIK_UDL" & pid=$!
    if [ "$ZEMVIK_LOGON" = 1 ]; then
      wait_for "^Пароль$" "the logon dialog"
      logon=$(date +%s%N)
      w=$(xdotool search --name "^Пароль$" | head -1)
      xdotool windowfocus --sync "$w"
      xdotool type --delay 0 anna; xdotool key Tab; xdotool type --delay 0 anna-pass
      entered=$(date +%s%N)
      xdotool key Return
    fi
    wait_for "^demo - " "the book"
    end=$(date +%s%N)
    kill -STOP $pid
    # The first figure of every thread schedstat: nanoseconds on a processor.
    for t in /proc/$pid/task/*/schedstat; do cpu=$(( cpu + $(cut -d" " -f1 "$t" 2>/dev/null || echo 0) )); done
    kill $pid; kill -CONT $pid; wait $pid 2>/dev/null || true
    if [ "$ZEMVIK_LOGON" = 1 ]; then
      echo $(( (end - start - entered + logon) / 1000000 )) $(( cpu / 1000000 )) $(( (logon - start) / 1000000 )) $(( (end - entered) / 1000000 ))
    else
      echo $(( (end - start) / 1000000 )) $(( cpu / 1000000 ))
    fi
  }
  run >/dev/null   # the first start fills the caches
  for i in $(seq '"$N"'); do run; done
' | awk '
  function median(v, n,   i, j, t) {
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return v[int((n + 1) / 2)]
  }
  { wall[NR] = $1; cpu[NR] = $2; toLogon[NR] = $3; logon[NR] = $4 }
  END {
    n = NR; mw = median(wall, n); mc = median(cpu, n)
    printf "start to shown book%s: wall min %d ms, median %d ms, max %d ms; processor median %d ms, min %d ms (%d runs)\n", (logon[1] == "" ? "" : " (less the typing)"), wall[1], mw, wall[n], mc, cpu[1], n
    if (logon[1] != "") {
      ml = median(toLogon, n); mo = median(logon, n)
      printf "start to logon dialog: min %d ms, median %d ms, max %d ms; logon (Enter) to shown book: min %d ms, median %d ms, max %d ms\n", toLogon[1], ml, toLogon[n], logon[1], mo, logon[n]
    }
  }'
