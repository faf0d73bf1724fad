#!/usr/bin/env bash
# Fails on a command a handler answers that no menu entry, button, key or code sends, and on a
# menu entry, button or key that no handler answers, unless tools/commands.allow gives the reason.
# The rules are in tools/commands.py; ctest runs this as house_commands. `--list` prints every one.
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 tools/commands.py "$@" .
