#!/usr/bin/env bash
# The build refuses an include that runs uphill or sideways: every file in planted/ is compiled as
# a file of the floor its name begins with (FLOOR__WHAT_up.cpp, FLOOR__WHAT_down.cpp), seeing
# only what that floor links. The _up ones must fail on the header that is out of reach (the
# include marked "// out of reach"), the _down ones must build.
# Usage: planted.test.sh GAME_DIR SOURCE_DIR
set -uo pipefail
BUILD=$(cd "$1/.." && pwd)
HERE=$(cd "$2/tests/layers" && pwd)
failed=0
for file in "$HERE"/planted/*.cpp; do
  stem=$(basename "$file" .cpp)
  out=$(cmake --build "$BUILD" --target "planted_$stem" 2>&1)
  status=$?
  # The header the planted file reaches for: the include marked "out of reach" (a mark, not the
  # line's place, which sorting the includes may change).
  header=$(sed -n 's/^#include "\([^"]*\)".*out of reach.*/\1/p' "$file" | head -n 1)
  case $stem in
    *_up)
      if [ -z "$header" ]; then
        echo "FAIL: $stem marks no include as out of reach"; failed=1
      elif [ "$status" -eq 0 ]; then
        echo "FAIL: $stem built, although $header lies above its floor"; failed=1
      elif ! grep -q "$header: No such file or directory" <<<"$out"; then
        echo "FAIL: $stem failed, but not for $header:"; echo "$out" | tail -n 20; failed=1
      else
        echo "refused: $stem ($header)"
      fi ;;
    *_down)
      if [ "$status" -ne 0 ]; then
        echo "FAIL: $stem did not build:"; echo "$out" | tail -n 20; failed=1
      else
        echo "built: $stem"
      fi ;;
  esac
done
exit $failed
