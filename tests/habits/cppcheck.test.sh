#!/usr/bin/env bash
# cppcheck 2.10 over src/, each file with the defines and include roots it is built with (this
# build's compile database: the floors' roots are links under build/src/floors/), for warnings,
# performance and portability. Any finding fails the test with its text. A finding not worth a
# change is left with a comment on the line before it that says why:
# `// cppcheck-suppress ID ; why`; a suppression without its reason fails the test too.
# The check itself is shown to work first, on planted/cppcheck_findings.cpp.
# Usage: cppcheck.test.sh GAME_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/analysis.sh"
analysis_start cppcheck "$1" "$2"
status=0
options=(--enable=warning,performance,portability --inline-suppr --quiet --error-exitcode=3
         "--template={file}:{line}:{column}: {severity}: {message} [{id}]\n{code}")

# A suppression names its finding and says why, after a ";" or a "//".
analysis_reasons cppcheck-suppress \
  'cppcheck-suppress(\[[A-Za-z0-9_,]+\]| +[A-Za-z0-9_]+) *(;|//) *[A-Za-z].{2,}' \
  '// cppcheck-suppress ID ; why' || status=1

# The planted findings: exactly the ids marked "finds:", line by line.
planted=tests/habits/planted/cppcheck_findings.cpp
analysis_planted cppcheck "$planted" \
  "$(cppcheck "${options[@]}" --template='{line}: {id}' "$planted" 2>&1 | sort -u || true)"

# src/ as built here. A header's finding is named by its path in the source tree.
started=$SECONDS
log=$build/habits/cppcheck.txt
mkdir -p "$(dirname "$log")"
found=0
cppcheck "${options[@]}" --project="$db" "--file-filter=$src/src/*" -j "$(nproc)" >"$log" 2>&1 ||
  found=$?
sed -i -e "s|$build/src/floors/[^/]*/|src/|g" -e "s|$src/||g" "$log"
files=$(python3 -c '
import json, sys
print(sum(e["file"].startswith(sys.argv[2] + "/src/") for e in json.load(open(sys.argv[1]))))' \
  "$db" "$src")
if [ "$found" != 0 ] || [ -s "$log" ]; then
  cat "$log"
  echo "FAIL: fix each finding above, or write on the line before it: // cppcheck-suppress ID ; why"
  status=1
fi
echo "cppcheck: $(grep -c -E '^[^ ]+:[0-9]+:[0-9]+: ' "$log" || true) findings in $files files of" \
  "src/, $((SECONDS - started)) s (exit $found)"
exit $status
