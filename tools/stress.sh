#!/usr/bin/env bash
# Runs every test program whole and shuffled, three copies of each at once with different seeds,
# while the machine is busy with a build, round after round until ROUNDS rounds in a row pass
# (default 5). A failing round stops the run with what failed and the seeds to replay it with
# (ZEMVIK_SHUFFLE_SEED=<seed> tools/test.sh, or the program with --gtest_shuffle
# --gtest_random_seed=<seed>): the fault is in a test's isolation or in the code, never mended by
# a retry.
#   tools/stress.sh [ROUNDS]       ZEMVIK_STRESS_LOAD=0 leaves out the build that loads the machine
# The tree must be built first (tools/test.sh, or cmake --build build). ZEMVIK_TEST_PG is used as
# in tools/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${ZEMVIK_BUILD_DIR:-build}
ROUNDS=${1:-5}
COPIES=3
JOBS=${ZEMVIK_JOBS:-$(nproc)}
source tools/shuffled.sh
mapfile -t RUNS < <(test_programs "$BUILD")
((${#RUNS[@]})) || { echo "no test programs found in $BUILD (build the tree first)"; exit 1; }
export QT_QPA_PLATFORM=offscreen ZEMVIK_SOURCE_DIR="$PWD"
export -f shuffled

WORK=$(mktemp -d)
LOAD_PID=
stop() {
  [ -z "$LOAD_PID" ] || kill -- -"$LOAD_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap stop EXIT

# The load: the tree built over and over from nothing in a folder of its own, without the
# compiler cache, one job a core, in a process group of its own so that it ends with the run.
if [ "${ZEMVIK_STRESS_LOAD:-1}" != 0 ]; then
  set -m
  (
    exec >"$WORK/load.log" 2>&1
    cmake -S . -B "$WORK/load" -G Ninja -DCMAKE_BUILD_TYPE=CI -DCMAKE_CXX_COMPILER_LAUNCHER= >/dev/null
    while true; do
      cmake --build "$WORK/load" --target clean >/dev/null
      CCACHE_DISABLE=1 nice -n 5 cmake --build "$WORK/load" -j"$JOBS" >/dev/null || true
    done
  ) &
  LOAD_PID=$!
  set +m
  echo "Loading the machine with a build (its log: $WORK/load.log)"
fi

passed=0
round=0
while ((passed < ROUNDS)); do
  round=$((round + 1))
  seeds=()
  for ((c = 0; c < COPIES; c++)); do seeds+=($((RANDOM * 3 + c + 1))); done
  echo "Round $round: ${#RUNS[@]} runs, $COPIES copies each at once, seeds ${seeds[*]}"
  logs="$WORK/round$round"
  mkdir -p "$logs"
  # Each line is one copy of one run; the copies of a run are side by side in the list, so that
  # they run at the same time.
  for run in "${RUNS[@]}"; do
    for seed in "${seeds[@]}"; do echo "$run|$seed"; done
  done | xargs -P "$JOBS" -I{} bash -c 'shuffled "${1%|*}" "${1##*|}" "$2" | grep -v "^passed" || true' _ {} "$logs"
  if [ -s "$logs/failed" ]; then
    echo "Round $round FAILED after $passed passing rounds in a row:"
    sed 's/^/  /' "$logs/failed"
    exit 1
  fi
  passed=$((passed + 1))
  echo "Round $round passed ($passed in a row)"
done
echo "$ROUNDS rounds in a row passed"
