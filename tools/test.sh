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
ctest --test-dir "$BUILD" --output-on-failure -j"$JOBS"
