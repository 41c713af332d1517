#!/usr/bin/env bash
# CI's few seconds of the load benchmark (bench/board_load.py): 10 fresh games a second for 2 s,
# then 20 queued games re-played by one worker. It checks that the generator and the board work
# together, not the figures.
# Usage: load.test.sh GAME_DIR SOURCE_DIR
set -euo pipefail
[ -x "$1/xelto-board" ] || { echo "SKIP: xelto-board is not built (its libraries: scripts/deps.sh test)"; exit 77; }
out=$(python3 "$2/bench/board_load.py" --game "$1" --src "$2" --rates 10 --seconds 2 --games 20 \
  --throughput 1 --pg-workers "" 2>&1)
echo "$out"
grep -q "20 sent (.*20 answered 202, 20 verified, 0 still queued, 0 errors" <<<"$out"
grep -q "20 games in .* 0 not done" <<<"$out"
