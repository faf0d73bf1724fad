# Sourced by tools/test.sh and tools/stress.sh: the test programs of a build and the run of one
# of them whole, in an order shuffled by a seed.
#
# test_programs BUILD: one line per run: (as "server:PATH") the programs whose PostgreSQL cases
# ctest also runs through a book server (label "server"), then every program that ctest knows.
test_programs() {
  local build=$1
  programs_of() {
    ctest --test-dir "$build" --show-only=json-v1 "$@" \
      | grep -A2 '"command"' | grep -o '"/[^"]*"' | tr -d '"' | grep '_tests$' | sort -u
  }
  # The runs through a server come first: they take longest.
  programs_of -L '^server$' | sed 's/^/server:/'
  programs_of
}

# shuffled RUN SEED LOGS: runs one line of test_programs whole and shuffled by SEED from its own
# folder, its output in LOGS; says "passed" or prints what failed (each failed test with its lines,
# a crashed or killed test by name, then the end of the output) and appends the run's name to
# LOGS/failed.
shuffled() {
  local program=${1#server:} seed=$2 logs=$3 name log
  local -a how=()
  name=$(basename "$program")
  if [ "$program" != "$1" ]; then
    how=(env ZEMVIK_TEST_ENGINE=server)
    set -- "$program" --gtest_filter='*/PostgreSQL'
    name+=" through the server"
  else
    set -- "$program"
  fi
  log=$(mktemp "$logs/log.XXXXXX")
  if (cd "$(dirname "$program")" && timeout 3600 "${how[@]}" "$@" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1) >"$log" 2>&1; then
    echo "passed shuffled (seed $seed): $name"
  else
    # One write, so that programs failing side by side do not mix their reports.
    local report
    report=$(
      echo "FAILED shuffled (seed $seed): $name"
      sed -n '/^=== [0-9]* failed test/,$p' "$log"
      grep -a '^\*\*\* ' "$log" || true
      echo "--- the last lines of $name:"
      tail -n 25 "$log"
    )
    printf '%s\n' "$report"
    echo "$name (seed $seed)" >>"$logs/failed"
    return 1
  fi
}
