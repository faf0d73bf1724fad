#!/usr/bin/env bash
# Fails on a path or a backticked name in docs/*.md that the tree does not have, so that the
# documents stay true as the code moves. The rules and the allow-list are in tools/docnames.py;
# ctest runs this as house_docnames.
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 tools/docnames.py "$@" .
