#!/usr/bin/env bash
# The C and C++ of the tree as the committed .clang-format has them (scripts/format.sh --check).
# Usage: format.test.sh GAME_DIR SOURCE_DIR
set -euo pipefail
# The switch: off until the whole tree has been formatted once; CTest shows the test as skipped.
check_format=on
if [ "$check_format" != on ]; then
  echo "skipped: the formatting check is switched off (check_format in $0)"
  exit 77
fi
"$2/scripts/format.sh" --check
