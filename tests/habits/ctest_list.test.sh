#!/usr/bin/env bash
# Every test of this build has a timeout, and every test is named in words: no dump of a
# parameter's bytes ("8-byte object <01-00 ...>", which for a pointer also changes from build to
# build) and no parameter printed after a "#".
# Usage: ctest_list.test.sh GAME_DIR SOURCE_DIR
set -euo pipefail
cd "$1/.."
ctest --show-only=json-v1 | python3 -c '
import json, re, sys
tests = json.load(sys.stdin)["tests"]
bad = []
for t in tests:
    props = {p["name"]: p["value"] for p in t.get("properties", [])}
    if not props.get("TIMEOUT"):
        bad.append("no TIMEOUT: " + t["name"])
    if re.search(r"-byte object|\\x[0-9a-fA-F]{2}|#", t["name"]):
        bad.append("not a readable name: " + t["name"])
for line in bad:
    print("FAIL:", line)
print("%d tests: %d without a timeout or a readable name" % (len(tests), len(bad)))
sys.exit(1 if bad else 0)
'
