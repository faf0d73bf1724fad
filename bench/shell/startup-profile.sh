#!/usr/bin/env bash
# Where the start to the shown book spends its processor time: one start on the demo book under
# Xvfb, recorded by perf with call stacks, then the share of each stage of the start (a stage's
# share includes what it calls; the stages nest: the browser engine's start runs inside the
# application object's), then the program's own functions by the time spent in them alone.
# Needs perf (linux-perf). The figures are samples of 1 ms. With --warm, one start that is not
# recorded goes first, so that the recorded one finds the files in the system's caches.
#   bench/shell/startup-profile.sh [--warm] [perf.data]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${ZEMVIK_BUILD_DIR:-build}
WARM=0
if [ "${1:-}" = --warm ]; then WARM=1; shift; fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
DATA=${1:-$WORK/perf.data}
UDL=$("$BUILD/program/zemvik-demo" "$WORK/book")
export XDG_CONFIG_HOME=$WORK/config
export ZEMVIK_BIN=$BUILD/program/zemvik ZEMVIK_UDL=$UDL ZEMVIK_PERF_DATA=$DATA ZEMVIK_WARM=$WARM
# A display number of its own: runs of other scripts may stand on the first free ones.
xvfb-run -a -n $((200 + RANDOM % 500)) bash -c '
  if [ "$ZEMVIK_WARM" = 1 ]; then
    "$ZEMVIK_BIN" "$ZEMVIK_UDL" & pid=$!
    until xdotool search --name "^demo - " >/dev/null 2>&1; do sleep 0.005; done
    kill $pid; wait $pid 2>/dev/null || true
  fi
  perf record -q -F 1000 --call-graph dwarf,16384 -o "$ZEMVIK_PERF_DATA" -- "$ZEMVIK_BIN" "$ZEMVIK_UDL" & pid=$!
  until xdotool search --name "^demo - " >/dev/null 2>&1; do sleep 0.005; done
  kill -INT $pid; wait $pid 2>/dev/null || true
'
perf report -i "$DATA" --children --sort dso,symbol --stdio -g none 2>/dev/null | awk '
  /^# Event count/ { total = $NF / 1000000; print "processor time sampled:", total, "ms" }
  $5 ~ /^(dl_main|_dl_init|QApplicationPrivate::init|QtWebEngineCore::initialize|QGuiApplicationPrivate::createPlatformIntegration|CMainApp::InitInstance|CResources::LoadLibraries|CFrameWnd::LoadFrame|CDefaultView::CreateViewWidget|CMainApp::OnOpenStartDatabase|CWorkArea::openSteps|CMainFrame::SwitchLayout|QWidgetRepaintManager::sync)$/ {
    printf "  %-52s %5.0f ms\n", $5, $1 * total / 100
  }'
echo "the program's own functions by time spent in them alone:"
perf report -i "$DATA" --no-children --percentage absolute --dsos zemvik --sort symbol --stdio -g none 2>/dev/null | awk -v total="$(
  perf report -i "$DATA" --stdio --sort dso 2>/dev/null | awk '/^# Event count/ { print $NF / 1000000 }')" '
  /^ +[0-9.]+%/ && shown < 15 { pct = $1; sub(/%/, "", pct); $1 = $2 = ""; sub(/ +- +- *$/, ""); printf "  %-70s %5.1f ms\n", substr($0, 3), pct * total / 100; ++shown }'
