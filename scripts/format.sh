#!/usr/bin/env bash
# The C and C++ of the tree (src, tests, tools, bench, fuzz) in the committed .clang-format, by
# clang-format 14 (another version formats some lines otherwise).
# Usage: scripts/format.sh [--check] [FILE...]
#   (none)    formats every file in place
#   --check   changes nothing; lists the files that differ and exits with status 1 if any do
#   FILE...   only these files (default: every tracked C and C++ file of those folders)
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
if [ "${1:-}" = --check ]; then
  check=1
  shift
fi
case "${1:-}" in
  -*) echo "usage: scripts/format.sh [--check] [FILE...]" >&2; exit 2 ;;
esac
scripts/deps.sh format
tool=clang-format-14
command -v "$tool" >/dev/null || { echo "format.sh: no $tool" >&2; exit 1; }

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- src tests tools bench fuzz | grep -E '\.(h|hpp|c|cc|cpp)$')
fi
[ ${#files[@]} -gt 0 ] || exit 0

if [ "$check" = 0 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$(nproc)" "$tool" -i --style=file
  echo "formatted ${#files[@]} files"
  exit 0
fi

# Each file against what clang-format makes of it; the names of those that differ.
differ=$(printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "$(nproc)" sh -c \
  "$tool --style=file \"\$1\" | cmp -s - \"\$1\" || echo \"\$1\"" sh | sort)
if [ -n "$differ" ]; then
  echo "$differ"
  echo "$(wc -l <<<"$differ") of ${#files[@]} files differ from .clang-format (scripts/format.sh formats them)"
  exit 1
fi
echo "${#files[@]} files checked: all as .clang-format has them"
