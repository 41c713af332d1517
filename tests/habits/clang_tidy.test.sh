#!/usr/bin/env bash
# clang-tidy 14 with the committed .clang-tidy (bugprone, performance, clang-analyzer) over the
# house's own C and C++: every file of src/, tools/ and bench/ in this build's compile database,
# and the tests' helpers (tests/**/*.h, each read as a header of its own). Any finding
# fails the test with its text. A finding not worth a change is left with a comment that says why:
# `// NOLINT(check-name): why` at the end of its line, or `// NOLINTNEXTLINE(check-name): why` on
# the line before; a NOLINT without its check or its reason fails the test too. Findings inside a
# library's own headers (/usr/include) are not the house's: they are listed and left out.
# The check itself is shown to work first, on planted/tidy_findings.cpp.
# Usage: clang_tidy.test.sh GAME_DIR SOURCE_DIR   (XELTO_TIDY_JOBS: runs side by side; nproc)
set -euo pipefail
source "$(dirname "$0")/analysis.sh"
tool=clang-tidy-14
analysis_start "$tool" "$1" "$2"
status=0

# A suppression names its checks and says why in a few words.
analysis_reasons NOLINT 'NOLINTEND|NOLINT(NEXTLINE|BEGIN)?\([A-Za-z0-9_.,*-]+\):? *[A-Za-z].{2,}' \
  '// NOLINT(check-name): why' || status=1

# The planted findings: exactly the checks marked "finds:", line by line (the committed
# .clang-tidy, as clang-tidy-14 --dump-config shows it).
planted=tests/habits/planted/tidy_findings.cpp
analysis_planted "$tool" "$planted" "$("$tool" --quiet "$planted" -- -std=c++20 2>/dev/null |
  sed -n 's|^[^:]*:\([0-9]*\):[0-9]*: warning: .* \[\([^]]*\)\]$|\1: \2|p' | sort -u)"

# The files: src/, tools/, bench/ as built here, and the tests' helpers, each read as a header of
# its own (with the flags of a test beside it).
mapfile -t built < <(python3 -c '
import json, sys
for entry in json.load(open(sys.argv[1])):
    print(entry["file"])' "$db" | sort -u)
files=()
for f in "${built[@]}"; do
  case $f in "$src"/src/* | "$src"/tools/* | "$src"/bench/*) files+=("$f") ;; esac
done
mapfile -t -O "${#files[@]}" files < \
  <(find "$src/tests" -name '*.h' -not -path "$src/tests/layers/*")
mapfile -t files < <(printf '%s\n' "${files[@]}" | sort -u)

# One clang-tidy per file, as many side by side as the machine has cores, at the lowest
# priority; each file's output, exit status and time are kept in build/habits/clang-tidy/.
out=$build/habits/clang-tidy
rm -rf "$out"
mkdir -p "$out"
jobs=${XELTO_TIDY_JOBS:-$(nproc)}
started=$(date +%s%N)
export TIDY_TOOL=$tool TIDY_BUILD=$build TIDY_OUT=$out TIDY_SRC=$src
printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "$jobs" sh -c '
  log=$TIDY_OUT/$(printf %s "${1#"$TIDY_SRC"/}" | tr / _)
  t0=$(date +%s%N)
  nice -n 19 "$TIDY_TOOL" -p "$TIDY_BUILD" --quiet "$1" >"$log.txt" 2>&1
  echo "$? $(( ($(date +%s%N) - t0) / 1000000 )) ${1#"$TIDY_SRC"/}" >"$log.rc"' sh
elapsed=$(( ($(date +%s%N) - started) / 1000000 ))

# Each finding once (a header's finding comes once for every file that includes it), named by its
# path in the source tree (the floors' include roots are links to src/), with its code and notes.
python3 - "$out" "$src" "$build" "$elapsed" "$jobs" <<'EOF' || status=1
import glob, os, re, sys
out, src, build, elapsed, jobs = sys.argv[1:]
head = re.compile(r"^(/[^:]+):(\d+):(\d+): (warning|error): (.*)$")
floors = re.compile(re.escape(build) + r"/src/floors/[^/]+/")

def tree_path(path):
    path = floors.sub(src + "/src/", os.path.normpath(path))
    return path[len(src) + 1:] if path.startswith(src + "/") else None

def readable(line):
    return floors.sub("src/", line).replace(src + "/", "")

findings, foreign, broken, times = {}, set(), [], []
for rc in sorted(glob.glob(os.path.join(out, "*.rc"))):
    code, ms, name = open(rc).read().strip().split(" ", 2)
    times.append((int(ms), name))
    text = open(rc[:-3] + ".txt", errors="replace").read()
    block, errors = None, False
    for line in text.splitlines():
        m = head.match(line)
        if m:
            path = tree_path(m.group(1))
            key = "%s:%s:%s: %s: %s" % (path or m.group(1), m.group(2), m.group(3), m.group(4),
                                       m.group(5))
            block, errors = None, errors or m.group(4) == "error"
            if path is None:
                foreign.add(key)
            elif key not in findings:
                block = findings[key] = []
        elif block is not None and not re.match(r"^\d+ warnings? .*generated\.$", line):
            block.append(readable(line))
    # A run that failed without an error in the code (a crash, a bad command) fails the test.
    if code != "0" and not errors:
        broken.append((name, text[-3000:]))

for key in sorted(foreign):
    print("left out, in a library's header:", key)
for key in sorted(findings):
    print(key)
    for line in findings[key][:40]:
        print("  " + line)
for name, tail in broken:
    print("FAIL: clang-tidy did not finish %s:\n%s" % (name, tail))
if findings:
    print("FAIL: fix each finding above, or end its line with // NOLINT(check-name): why")
    print("  (each file's whole output: %s)" % out)
times.sort(reverse=True)
print("clang-tidy: %d findings in %d files, %.0f s with %s side by side (%.0f s of runs; "
      "slowest %s)" % (len(findings), len(times), int(elapsed) / 1000, jobs,
                       sum(t for t, _ in times) / 1000,
                       ", ".join("%s %.0f s" % (n, t / 1000) for t, n in times[:3])))
sys.exit(1 if findings or broken else 0)
EOF
exit $status
