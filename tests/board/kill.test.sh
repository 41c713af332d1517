#!/usr/bin/env bash
# CI's share of the SIGKILL loop (bench/board_kill_loop.py): the board killed 5 times at random
# moments with submissions in flight; nothing answered 202 is lost or kept twice.
# Usage: kill.test.sh GAME_DIR SOURCE_DIR
set -euo pipefail
[ -x "$1/xelto-board" ] || { echo "SKIP: xelto-board is not built (its libraries: scripts/deps.sh test)"; exit 77; }
exec python3 "$2/bench/board_kill_loop.py" --game "$1" --src "$2" --kills 5
