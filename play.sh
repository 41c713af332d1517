#!/usr/bin/env bash
# Sets up, builds and plays Xelto. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh play
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DXELTO_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)"
cd build/game
exec ./xelto "$@"
