#!/usr/bin/env bash
# Sets up, builds and plays Xelto: installs only the packages playing needs, builds the game and
# its generated data (no tests), and starts it. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh play
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DXELTO_BENCH=OFF \
  -DXELTO_WERROR=OFF >/dev/null
cmake --build build -j"$(nproc)" --target game
exec build/game/xelto "$@"
