#!/usr/bin/env bash
# The page builds the game's sources with Emscripten 3.1.6, whose libc++ lacks the std::ranges
# algorithms (std::ranges::find, find_if, none_of, sort, ...): src/ calls none of them, so that a
# change that does fails here, in every build, and not only in the page's.
#
# Usage: libcxx.test.sh GAME_DIR SOURCE_DIR
set -euo pipefail
src=$2/src
# The customisation points (std::ranges::begin, end, size, ...) are there; the algorithms are not.
allowed='std::ranges::(begin|end|cbegin|cend|rbegin|rend|size|ssize|data|empty)[[:space:]]*\('
hits=$(grep -rnE --include='*.cpp' --include='*.h' 'std::ranges::[a-z_]+[[:space:]]*\(' "$src" |
       grep -vE "$allowed" || true)
if [ -n "$hits" ]; then
  echo "std::ranges algorithms, which Emscripten 3.1.6's libc++ lacks (use the std:: ones):"
  echo "$hits"
  exit 1
fi
echo "no std::ranges algorithms in $src"
