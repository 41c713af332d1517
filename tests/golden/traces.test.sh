#!/usr/bin/env bash
# The game's behaviour, fingerprinted: the SHA-256 of xelto-sim's whole trace for the committed
# stage clears and for long random games at ranks 1, 3 and 99 (keys, pauses and returns to the
# title included), and of the state hashes in the replay of each run's first game, against the
# digests in trace_digests.txt. Any change to a rule, a random
# draw, a sound call or an object's word shows here.
#
# Usage: traces.test.sh GAME_DIR SOURCE_DIR        check
#        traces.test.sh GAME_DIR SOURCE_DIR --print  print the digests of this build instead
set -euo pipefail

GAME_DIR=$(cd "$1" && pwd)
SRC=$(cd "$2" && pwd)
HERE=$SRC/tests/golden
WORK=$(mktemp -d /tmp/xelto-golden.XXXXXX)
trap 'rm -rf "$WORK"' EXIT

# name, rank setting, frames, input file
runs() {
  echo "clear_rank1 1 12500 $SRC/tests/scenarios/clear_rank1.txt"
  echo "clear_rank3 1 12500 $SRC/tests/scenarios/clear_rank3.txt"
  for rank in 1 3 99; do
    python3 "$HERE/random_play.py" "$rank" 30000 > "$WORK/random_$rank.txt"
    echo "random_rank$rank $rank 30000 $WORK/random_$rank.txt"
  done
}

digests() {
  local name rank frames input
  runs | while read -r name rank frames input; do
    printf '[button]\nshot=0\ndash=1\n[env]\nhis=0\ngamelv=%d\n' "$rank" > "$WORK/$name.ini"
    (cd "$GAME_DIR" && ./xelto-sim --ini "$WORK/$name.ini" --frames "$frames" --input "$input" \
       --trace - --record "$WORK/$name.xrp") | sha256sum | { read -r sum _; echo "$name $sum"; }
    # The replay of the run's first game: its state hashes (every 300 frames and the last).
    grep -E '^(final|H) ' "$WORK/$name.xrp" | sha256sum | { read -r sum _; echo "$name.replay $sum"; }
  done
}

if [ "${3:-}" = --print ]; then
  digests
  exit 0
fi

# The rules version goes with the digests: the build's, the recorded one and the digests' own.
read -r rules_version rules_digest < <(grep -v '^#' "$HERE/rules.txt")
build_rules=$("$GAME_DIR/xelto-verify" --rules)
digests_sum=$(sha256sum "$HERE/trace_digests.txt" | cut -d' ' -f1)
if [ "$build_rules" != "$rules_version" ] || [ "$digests_sum" != "$rules_digest" ]; then
  echo "FAIL: the rules version and the golden digests do not go together: the build plays rules"
  echo "  $build_rules, rules.txt names $rules_version for digests $rules_digest, and"
  echo "  trace_digests.txt is $digests_sum. When the game's behaviour changes, raise"
  echo "  kRulesVersion in src/world/Rules.h and write both new values in tests/golden/rules.txt."
  exit 1
fi

digests > "$WORK/now.txt"
if diff -u "$HERE/trace_digests.txt" "$WORK/now.txt"; then
  echo "all $(wc -l < "$WORK/now.txt") traces as recorded"
else
  echo "FAIL: a trace differs from the recorded one (above: - recorded, + now). Where the game's"
  echo "  behaviour was meant to change, record the new digests (--print) with a new rules version"
  echo "  (tests/golden/rules.txt); otherwise the change broke a rule."
  exit 1
fi
