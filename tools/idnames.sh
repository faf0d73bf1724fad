#!/usr/bin/env bash
# Fails on a command, string, message or hint number that has more than one name in the sources
# (or one name defined in more than one file), unless tools/idnames.allow gives the reason.
# The rules are in tools/idnames.py; ctest runs this as house_idnames. `--list` prints every one.
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 tools/idnames.py "$@" .
