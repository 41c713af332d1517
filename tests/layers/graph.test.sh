#!/usr/bin/env bash
# No include in src/ runs uphill (to a folder that is not one of the floors its folder builds on),
# no two folders include each other, every folder is a floor, and HACKING.md's layout table says
# so. The check itself is shown to catch each of those in a small planted house
# (graph_planted/src), and no more than those.
# Usage: graph.test.sh GAME_DIR SOURCE_DIR
set -uo pipefail
script="$2/scripts/include-graph.py"
python3 "$script" --check "$2/src" || exit 1
# HACKING.md's layout table names every folder and the floors it builds on, as they are.
python3 "$script" --layout "$2/HACKING.md" "$2/src" || exit 1

out=$(python3 "$script" --check "$2/tests/layers/graph_planted/src")
status=$?
failed=0
[ "$status" -eq 1 ] || { echo "FAIL: --check on the planted house exited $status, not 1"; failed=1; }
uphill=$(sed -n 's/^  \([a-z]* -> [a-z]*\) .*/\1/p' <<<"$out" | tr '\n' ',')
want="loose -> low,low -> high,side -> mid,"
[ "$uphill" = "$want" ] || { echo "FAIL: uphill pairs '$uphill', expected '$want'"; failed=1; }
grep -qx "  circle: high low mid" <<<"$out" || { echo "FAIL: the circle high low mid not found"; failed=1; }
grep -qx "folders without a floor: loose" <<<"$out" || { echo "FAIL: loose not named"; failed=1; }
[ "$failed" = 0 ] || { echo "$out"; exit 1; }
echo "the planted house: $uphill one circle, one folder without a floor"
