#!/usr/bin/env bash
# xelto-verify as a program: one line of JSON with its documented fields, and the exit status
# that says proven (0), refused (1) or unreadable / over a limit (2).
# Usage: program.test.sh GAME_DIR SOURCE_DIR
set -uo pipefail
GAME=$(cd "$1" && pwd)
SRC=$(cd "$2" && pwd)
WORK=$(mktemp -d /tmp/xelto-verify-test.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
failed=0
clear=$GAME/data/demo.xrp
sed 's/^score .*/score 5/' "$clear" > "$WORK/score.xrp"
head -c 1000 "$clear" > "$WORK/cut.xrp"

# name, expected status, expected "ok", command...
check() {
  local name=$1 want=$2 ok=$3
  shift 3
  local out status
  out=$("$@" 2>"$WORK/err")
  status=$?
  if [ "$status" != "$want" ]; then
    echo "FAIL: $name: exit status $status, expected $want ($(cat "$WORK/err"))"; failed=1; return
  fi
  [ "$ok" = - ] && return
  if ! python3 - "$out" "$ok" <<'PY'
import json, sys
v = json.loads(sys.argv[1])
fields = ["version", "rules", "stage", "rank", "seed", "practice", "frames", "score", "cleared",
          "final", "checkpoints", "input", "ok", "reason"]
assert list(v) == fields, list(v)
assert set(v["input"]) == {"fire_frames", "direction_changes"}, v["input"]
assert v["ok"] == (sys.argv[2] == "true"), v
assert v["ok"] == (v["reason"] == ""), v
PY
  then
    echo "FAIL: $name: $out"; failed=1
  fi
}

check "the clear" 0 true "$GAME/xelto-verify" "$clear"
check "a claimed score" 1 false "$GAME/xelto-verify" "$WORK/score.xrp"
check "a first-format replay, from another folder" 0 true \
  env -C "$WORK" "$GAME/xelto-verify" "$SRC/tests/scenarios/replays-v1/held-up.xrp"
check "cut short" 2 false "$GAME/xelto-verify" "$WORK/cut.xrp"
check "over --max-frames" 2 false "$GAME/xelto-verify" --max-frames 1000 "$clear"
check "no such file" 2 false "$GAME/xelto-verify" "$WORK/none.xrp"
check "a folder without the game's data" 2 - "$GAME/xelto-verify" --data "$WORK" "$clear"
check "no file" 2 - "$GAME/xelto-verify"
check "two files" 2 - "$GAME/xelto-verify" "$clear" "$clear"
rules=$("$GAME/xelto-verify" --rules)
[ "$rules" = "$(grep -v '^#' "$SRC/tests/golden/rules.txt" | cut -d' ' -f1)" ] ||
  { echo "FAIL: --rules says '$rules'"; failed=1; }
[ "$failed" = 0 ] && echo "xelto-verify: every verdict and exit status as documented"
exit $failed
