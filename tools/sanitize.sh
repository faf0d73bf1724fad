#!/usr/bin/env bash
# Builds the fast test programs (the layers below the windows: values, object model, storage,
# script engine, data access, the database and the data layer; and the window protocol, whose
# posted messages must not reach an object that went) with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each whole and shuffled. A finding fails the run.
#   tools/sanitize.sh [program_tests ...]    (default: every fast test program)
# .ci/run runs it after tools/test.sh, and so does the slow group (ctest -C slow -L slow).
# ZEMVIK_TEST_PG is used as in tools/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${ZEMVIK_SANITIZE_BUILD_DIR:-build-sanitize}
JOBS=${ZEMVIK_JOBS:-$(nproc)}
PROGRAMS=("$@")
((${#PROGRAMS[@]})) || PROGRAMS=(platform_core_tests platform_com_tests platform_storage_tests
  platform_script_tests platform_oledb_tests platform_ui_tests zemvik_database_tests modsql74_tests)

# The instrumented code draws warnings of its own from the optimiser; the ordinary CI build holds
# the warnings, this one the findings.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=CI -DZEM_SANITIZE=address,undefined -DZEM_WERROR=OFF >/dev/null
cmake --build "$BUILD" -j"$JOBS" --target "${PROGRAMS[@]}"

# A refused allocation returns null, as it does without the sanitizer, rather than ending the
# program: the text allocator reports it to scripts as out of string space, and a test checks so.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen ZEMVIK_SOURCE_DIR="$PWD"
SEED=${ZEMVIK_SHUFFLE_SEED:-$(($(date +%s) % 99999 + 1))}
echo "Sanitized test programs, shuffled with seed $SEED (replay: ZEMVIK_SHUFFLE_SEED=$SEED $0)"
source tools/shuffled.sh
RUNS=()
for name in "${PROGRAMS[@]}"; do
  program=$(find "$BUILD" -name "$name" -type f -perm -u+x | head -n 1)
  [ -n "$program" ] || { echo "no $name in $BUILD"; exit 1; }
  RUNS+=("$(realpath "$program")")
done
LOGS=$(mktemp -d)
trap 'rm -rf "$LOGS"' EXIT
export -f shuffled
printf '%s\n' "${RUNS[@]}" | xargs -P "$JOBS" -I{} bash -c 'shuffled "$1" "$2" "$3"' _ {} "$SEED" "$LOGS" \
  || { echo "Sanitized run failed with seed $SEED:"; sed 's/^/  /' "$LOGS/failed"; exit 1; }
echo "Every sanitized program passed shuffled by ${SECONDS} s"
