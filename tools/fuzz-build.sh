#!/usr/bin/env bash
# Configures build-fuzz with clang 14 and builds every libFuzzer harness (the fuzz_* targets);
# nothing is run. Only the harnesses are built there: the libraries they instrument are not for
# other programs.
#   tools/fuzz-build.sh
# ZEMVIK_JOBS sets the build's -j (default: every core); ZEMVIK_FUZZ_BUILD_DIR the folder;
# ZEMVIK_FUZZ_BUILD_TYPE the build type: by default the CI type, whose -O1 is what libFuzzer
# harnesses are usually built with, and whose unity build and fast linker keep CI's step short.
# Clang's warnings are shown, not fatal: the warnings CI holds are GCC's, in the main build.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${ZEMVIK_FUZZ_BUILD_DIR:-build-fuzz}
JOBS=${ZEMVIK_JOBS:-$(nproc)}
CXX=${ZEMVIK_FUZZ_CXX:-clang++-14}
CC=${ZEMVIK_FUZZ_CC:-clang-14}
for tool in "$CXX" "$CC"; do
  command -v "$tool" >/dev/null || { echo "fuzz-build.sh: $tool is not installed" >&2; exit 2; }
done

TYPE=${ZEMVIK_FUZZ_BUILD_TYPE:-CI}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE="$TYPE" -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_C_COMPILER="$CC" \
  -DZEM_FUZZ=ON -DZEM_WERROR=OFF >/dev/null
# The harnesses are the targets named fuzz_* (but Qt's generated helpers), whatever
# fuzz/CMakeLists.txt adds later.
mapfile -t TARGETS < <(cmake --build "$BUILD" --target help | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): phony$/\1/p' \
  | grep -v '_autogen' | sort -u)
((${#TARGETS[@]})) || { echo "fuzz-build.sh: no fuzz_* target in $BUILD" >&2; exit 1; }
echo "Building ${#TARGETS[@]} fuzz harnesses in $BUILD: ${TARGETS[*]}"
cmake --build "$BUILD" -j"$JOBS" --target "${TARGETS[@]}"
