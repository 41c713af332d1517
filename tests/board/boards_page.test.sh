#!/usr/bin/env bash
# The page of the boards in headless Chromium (tests/board/boards_page_test.py); ./test.sh runs
# it once more with the browser build, for the Watch link.
# Usage: boards_page.test.sh GAME_DIR SOURCE_DIR
set -euo pipefail
[ -x "$1/xelto-board" ] || { echo "SKIP: xelto-board is not built (its libraries: scripts/deps.sh test)"; exit 77; }
# XELTO_WEB_SITE=/ABSOLUTE/FOLDER (a browser build: scripts/web.sh --build) adds its checks here too.
exec python3 "$2/tests/board/boards_page_test.py" --program "$1/xelto-board" --sim "$1/xelto-sim" \
  --game "$1" --src "$2" ${XELTO_WEB_SITE:+--site "$XELTO_WEB_SITE"}
