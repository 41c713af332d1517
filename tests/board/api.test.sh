#!/usr/bin/env bash
# The board's API against both back ends (tests/board/api_test.py).
# Usage: api.test.sh GAME_DIR SOURCE_DIR
set -euo pipefail
[ -x "$1/xelto-board" ] || { echo "SKIP: xelto-board is not built (its libraries: scripts/deps.sh test)"; exit 77; }
command -v zstd >/dev/null || { echo "SKIP: no zstd program (package zstd)"; exit 77; }
exec python3 "$2/tests/board/api_test.py" --program "$1/xelto-board" --sim "$1/xelto-sim" \
  --game "$1" --src "$2"
