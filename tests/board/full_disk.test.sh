#!/usr/bin/env bash
# The board's database on a full disk answers 503 and loses nothing (tests/board/full_disk_test.py).
# Usage: full_disk.test.sh GAME_DIR SOURCE_DIR
set -euo pipefail
[ -x "$1/xelto-board" ] || { echo "SKIP: xelto-board is not built (its libraries: scripts/deps.sh test)"; exit 77; }
exec python3 "$2/tests/board/full_disk_test.py" --program "$1/xelto-board" --sim "$1/xelto-sim" \
  --game "$1" --src "$2"
