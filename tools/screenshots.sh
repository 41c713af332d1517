#!/usr/bin/env bash
# Regenerates the README's screenshots from the committed rank-3 clear: the title screen, play,
# and the boss. Run after a build: tools/screenshots.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
game=${1:-$top/build}/game
ini=$(mktemp)
trap 'rm -f "$ini"' EXIT
printf '[button]\nshot=0\ndash=1\n[env]\nhis=0\ngamelv=1\n' > "$ini"
cd "$game"
./xelto-sim --ini "$ini" --frames 10000 --input "$top/tests/scenarios/clear_rank3.txt" \
  --shot 2:"$top/docs/title.png" --shot 5200:"$top/docs/play.png" --shot 9990:"$top/docs/boss.png"
