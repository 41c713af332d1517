#!/usr/bin/env bash
# The music and the effects meet their figures (tools/sound_report/sound_report.py --check):
# the tracks rendered through the game's music path and a rank-3 clear captured from the window,
# with both packaged soundfonts. About four minutes, most of it the clear played in real time.
# Usage: sound_report.test.sh GAME_DIR SOURCE_DIR
set -euo pipefail
GAME_DIR=$(cd "$1" && pwd)
SOURCE_DIR=$(cd "$2" && pwd)
[ -x "$(dirname "$GAME_DIR")/tools/render_music/render_music" ] ||
  { echo "render_music not built: nothing to measure"; exit 0; }
exec timeout 900 /usr/bin/python3 "$SOURCE_DIR/tools/sound_report/sound_report.py" "$GAME_DIR" --check
