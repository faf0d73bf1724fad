#!/usr/bin/env bash
# Fails on a Cyrillic string literal in program code that tools/literals.allow does not cover, and
# on a line of that list that covers none; prints the lines to change. `--list` prints every one.
# The rules are in tools/literals.py; ctest runs this as house_literals.
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 tools/literals.py "$@" .
