#!/usr/bin/env bash
# No include in src/ runs uphill (to a folder that is not one of the floors its folder builds on),
# no two folders include each other, and every folder is a floor.
# Usage: graph.test.sh GAME_DIR SOURCE_DIR
set -euo pipefail
python3 "$2/scripts/include-graph.py" --check "$2/src"
