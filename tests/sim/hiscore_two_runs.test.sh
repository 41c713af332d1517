#!/usr/bin/env bash
# Two programs share one settings file and end one after the other, in either order: the hi score
# in the file is the larger of theirs, never the one of the run that happened to end last.
#   A: started with his=200, sits on the title screen (its hi score stays 200)
#   B: plays the first 1,500 frames of the committed rank-3 clear (7,900 points)
# The run that must end last is held after its start-up: its trace goes into a FIFO that is read
# only up to its first frame, and drained once the other run has ended. Either run's trace is far
# larger than what the FIFO and the trace's buffer hold (title frames about 50 bytes, play about
# 440), so the held one cannot reach its end before it is drained.
set -euo pipefail
game=$1 src=$2
work=$(mktemp -d)
held=""
cleanup() {
  [ -n "$held" ] && kill "$held" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$game"

short_run=(--frames 20000)                                                # A
clear_run=(--frames 1500 --input "$src/tests/scenarios/clear_rank3.txt")   # B

# check LAST_ENDS WHO_FIRST... : FIRST runs whole while LAST is held after its start-up.
check() {
  local order=$1 expected=7900
  local -n first=$2 last=$3
  printf '[button]\nshot=0\ndash=1\n[env]\nhis=200\ngamelv=1\n' >"$work/Xelto.ini"
  rm -f "$work/trace"
  mkfifo "$work/trace"
  timeout 120 ./xelto-sim --ini "$work/Xelto.ini" "${last[@]}" --trace "$work/trace" 2>"$work/last.err" &
  held=$!
  exec 3<"$work/trace"
  # The first frame line: start-up is over, the hi score of 200 has been read.
  local line
  IFS= read -r line <&3
  [ "${line:0:4}" = "F 1 " ] || { echo "$order: unexpected first trace line: $line"; exit 1; }
  timeout 120 ./xelto-sim --ini "$work/Xelto.ini" "${first[@]}" 2>"$work/first.err"
  grep -q '^his=' "$work/Xelto.ini"
  local between
  between=$(sed -n 's/^his=//p' "$work/Xelto.ini")
  cat <&3 >/dev/null  # let the held run go on to its end
  exec 3<&-
  wait "$held"
  held=""
  local his
  his=$(sed -n 's/^his=//p' "$work/Xelto.ini")
  echo "$order: his=$between after the first run ended, his=$his after the second"
  if [ "$his" != "$expected" ]; then
    cat "$work/first.err" "$work/last.err"
    echo "FAIL: $order: the file holds his=$his, expected $expected"
    exit 1
  fi
}

check "the lower score ends last" clear_run short_run
check "the higher score ends last" short_run clear_run
echo "hi score kept in both orders"
