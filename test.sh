#!/usr/bin/env bash
# Sets up, builds and runs every test: once in the release build (and the page in headless
# Chromium), once under AddressSanitizer and UndefinedBehaviorSanitizer; then the fuzzers and the
# soak.
#   ./test.sh           everything, as CI runs it (about 6 minutes the first time on 16 cores)
#   ./test.sh --quick   the release build's tests only: no sanitizer build, no fuzzing, no soak
set -euo pipefail
cd "$(dirname "$0")"
quick=0
case "${1:-}" in
  --quick) quick=1 ;;
  "") ;;
  *) echo "usage: ./test.sh [--quick]" >&2; exit 2 ;;
esac
# phase WHAT: a line with the time so far, at the start of each part (CI's log keeps them).
phase() { echo "test.sh: $1 ($SECONDS s)"; }
phase "packages"
scripts/deps.sh test
jobs=$(nproc)

phase "release build"
# Everything is built, whatever ./play.sh left in the build folder's cache.
# Warnings are errors here (and so in CI); the player's build leaves them warnings.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DXELTO_BENCH=ON -DXELTO_SDL=ON \
  -DXELTO_BOARD=ON -DXELTO_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
# Every test passes the first time: the checks of the real window's timing run alone.
phase "release tests"
(cd build && ctest --output-on-failure -j"$jobs")

# The page, built once with the release build's tools, played in headless Chromium.
phase "the page"
XELTO_WEB_HOST=build scripts/web.sh --build
# 77: Chromium could not start here, and the test said so in one line.
page=0
timeout 600 python3 tests/web/page_test.py --site build-web/site --sim build/game/xelto-sim \
  --game build/game || page=$?
[ "$page" = 0 ] || [ "$page" = 77 ] || exit "$page"
# The score board's Watch link in that page: the entry plays to its replay's final hash; the
# page served by a board sends its games there and shows the top 10.
timeout 600 python3 tests/board/boards_page_test.py --program build/game/xelto-board \
  --sim build/game/xelto-sim --game build/game --src . --site build-web/site || page=$?
[ "$page" = 0 ] || [ "$page" = 77 ] || exit "$page"
[ "$quick" = 1 ] && { phase "done"; exit 0; }

phase "sanitizer build"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DXELTO_SANITIZE=ON -DBUILD_TESTING=ON -DXELTO_BENCH=OFF \
  -DXELTO_SDL=ON -DXELTO_BOARD=ON -DXELTO_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs"
phase "sanitizer tests"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --output-on-failure -j"$jobs" -LE slow)

# Every reader of the files a player can edit, fuzzed for 30 s each (clang, libFuzzer, ASan,
# UBSan), and a 128,000-frame share of the soak with the world's invariants checked every frame.
phase "fuzzing"
scripts/fuzz.sh 30
phase "soak"
scripts/soak.sh 128000
phase "done"
