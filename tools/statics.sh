#!/usr/bin/env bash
# Fails on a mutable static of the sources that tools/statics.allow does not name, and on a line of
# that list that names none; prints the lines to add or remove. `--list` prints every one found.
# The rules of what counts are in tools/statics.py; ctest runs this as house_statics.
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 tools/statics.py "$@" .
