#!/usr/bin/env bash
# Builds the score board (xelto-board) and the game's data it proves games against in build/,
# and starts it: http://127.0.0.1:8080/ with a SQLite database in $XDG_DATA_HOME/xelto-board/
# (~/.local/share/xelto-board/). Arguments go to xelto-board (scripts/board.sh --help).
#   scripts/board.sh [--listen HOST:PORT] [--db FILE|postgresql://...] [--site build-web/site] ...
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh board
cmake -S . -B build -DXELTO_BOARD=ON >/dev/null
cmake --build build -j"$(nproc)" --target xelto-board gen_art gen_music stage >/dev/null
exec build/game/xelto-board "$@"
