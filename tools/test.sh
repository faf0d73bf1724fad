#!/usr/bin/env bash
# Builds everything and runs every test. Tests that need a PostgreSQL server use the connection
# string in ZEMVIK_TEST_PG and skip when it is unset (.ci/run starts a server and sets it).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${ZEMVIK_BUILD_DIR:-build}
JOBS=${ZEMVIK_JOBS:-$(nproc)}
# CI asks for its quick build type (ZEMVIK_BUILD_TYPE=CI); a developer's build keeps debug information.
TYPE=${ZEMVIK_BUILD_TYPE:-RelWithDebInfo}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE="$TYPE" >/dev/null
cmake --build "$BUILD" -j"$JOBS"
echo "Built in ${SECONDS} s"
ctest --test-dir "$BUILD" --output-on-failure -j"$JOBS"
echo "Tested one case per process by ${SECONDS} s"

# Then every test program whole, in an order shuffled by a seed that changes from run to run: a
# test that leans on what an earlier one left behind (a cache of the book before) fails here,
# though it passes in a process of its own as ctest runs it. The seed is printed; a failure is
# replayed with ZEMVIK_SHUFFLE_SEED=<seed>. PostgreSQL cases run too when ZEMVIK_TEST_PG is set.
SEED=${ZEMVIK_SHUFFLE_SEED:-$(($(date +%s) % 99999 + 1))}   # 0 would make each program pick its own
echo "Every test program whole and shuffled with seed $SEED (replay: ZEMVIK_SHUFFLE_SEED=$SEED $0)"
source tools/shuffled.sh
mapfile -t RUNS < <(test_programs "$BUILD")
((${#RUNS[@]})) || { echo "no test programs found in $BUILD"; exit 1; }
LOGS=$(mktemp -d)
trap 'rm -rf "$LOGS"' EXIT
export QT_QPA_PLATFORM=offscreen ZEMVIK_SOURCE_DIR="$PWD"
export -f shuffled
printf '%s\n' "${RUNS[@]}" | xargs -P "$JOBS" -I{} bash -c 'shuffled "$1" "$2" "$3"' _ {} "$SEED" "$LOGS" \
  || { echo "Shuffled run failed with seed $SEED (replay: ZEMVIK_SHUFFLE_SEED=$SEED):"; sed 's/^/  /' "$LOGS/failed"; exit 1; }
echo "Every program passed shuffled by ${SECONDS} s"
