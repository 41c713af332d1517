#!/usr/bin/env bash
# The real window under hostile conditions, each run on a virtual X server of its own:
#   1. files that are not what they should be: a 64 MB sound, a pipe in place of a sound, of the
#      controller mappings beside the program and of the soundfont, /dev/zero as a sound. The game
#      starts at once, says one warning for each, plays and ends as usual.
#   2. SIGHUP (the terminal closed) and SIGQUIT during play end the game as SIGTERM does.
#   3. the X server killed during play: the game saves and ends with status 1.
#   4. the game's window destroyed by another program (xdotool windowclose): the same.
#   5. SIGTERM and SIGHUP with the options screen open: the changes are kept.
#   6. what saves killed half way left (a replay's, a screenshot's, the settings file's temporary
#      file, one of them left by a real SIGKILL of xelto-sim as it saved) is gone after the next
#      run; one that a running writer holds stays.
# After every ending of a game the hi score is written back and the game's replay is in replays/,
# and it plays back through xelto-sim to its last frame.
#
# Usage: endings.test.sh GAME_DIR SOURCE_DIR
set -euo pipefail

GAME_DIR=$(cd "$1" && pwd)
SRC=$(cd "$2" && pwd)
for tool in Xvfb xdotool import compare; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool (scripts/deps.sh test)"; exit 1; }
done
[ -x "$GAME_DIR/xelto" ] || { echo "no $GAME_DIR/xelto"; exit 1; }
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$SRC/tests/e2e/lsan.supp:print_suppressions=0"
WORK=$(mktemp -d /tmp/xelto-endings.XXXXXX)
XVFB=""
SPARE=()  # X servers that turned out to share their number with another one
GAME=""
cleanup() {
  [ -n "$GAME" ] && kill -KILL "$GAME" 2>/dev/null || true
  local pid
  for pid in $XVFB "${SPARE[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT
# How long the game may take to show its window, to start a game or to end: a bound that a build
# with the sanitizers on a loaded machine meets with room to spare.
WAIT_S=60
fail() {
  echo "FAIL: $*"
  [ -f "$WORK/err" ] && sed 's/^/  stderr: /' "$WORK/err"
  exit 1
}

# A display of our own; -displayfd picks a number that is free here. Another server may still
# answer on it (one of another root, through the shared abstract socket), so the screen's odd size
# tells ours; a server that is not reached is kept running, so the next try takes another number.
new_display() {
  local try
  for try in $(seq 10); do
    : >"$WORK/display"
    # -noreset: the server stays as it is when its last client goes (a game that ended), so that
    # the next game can open it at once.
    Xvfb -displayfd 3 -noreset -screen 0 808x606x24 -nolisten tcp 3>"$WORK/display" 2>/dev/null &
    XVFB=$!
    for _ in $(seq $((WAIT_S * 10))); do [ -s "$WORK/display" ] && break; sleep 0.1; done
    [ -s "$WORK/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(cat "$WORK/display")"
    [ "$(xdotool getdisplaygeometry 2>/dev/null)" = "808 606" ] && return 0
    SPARE+=("$XVFB")
  done
  fail "no X server of our own in 10 tries"
}

# A game folder of its own (the settings file beside the program makes it keep its files there).
fresh_folder() {
  DIR=$WORK/$1
  mkdir -p "$DIR"
  cp "$GAME_DIR/xelto" "$DIR/"
  cp -r "$GAME_DIR/bmp" "$GAME_DIR/wav" "$GAME_DIR/data" "$DIR/"
  cp "$GAME_DIR"/*.mid "$DIR/"
  printf '[disp]\nscale=1\n[button]\nshot=0\ndash=1\n[env]\nhis=007\ngamelv=1\n%s' "${2:-}" >"$DIR/Xelto.ini"
}

# playing WINDOW: whether the game is played in the window: its picture moves (the title is still).
playing() {
  import -window "$1" "$WORK/a.png" 2>/dev/null || return 1
  sleep 0.2
  import -window "$1" "$WORK/b.png" 2>/dev/null || return 1
  [ "$(compare -metric AE "$WORK/a.png" "$WORK/b.png" null: 2>&1 || true)" != 0 ]
}

# Starts the game in $DIR and waits for its window, which gets the keyboard: WIN.
start() {
  (cd "$DIR" && exec env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy XELTO_NO_MESSAGEBOX=1 ./xelto \
     2>"$WORK/err" </dev/null) &
  GAME=$!
  local win="" started=$SECONDS
  while :; do
    win=$(xdotool search --name '^タイトル$' 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    kill -0 "$GAME" 2>/dev/null || fail "$1: the game ended before its window showed"
    [ $((SECONDS - started)) -lt $WAIT_S ] || fail "$1: no window within $WAIT_S s"
    sleep 0.1
  done
  echo "$1: window after $((SECONDS - started)) s"
  timeout 10 xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
  WIN=$win
}

# Starts the game in $DIR, waits for its window, starts a game and keeps the shot button held.
play() {
  start "$1"
  local started=$SECONDS
  xdotool keydown z
  # The game has begun (and so keeps a replay) once its picture moves.
  until playing "$WIN"; do
    kill -0 "$GAME" 2>/dev/null || fail "$1: the game ended before a game began"
    [ $((SECONDS - started)) -lt $WAIT_S ] || fail "$1: no game began within $WAIT_S s of the start"
  done
  sleep 0.5
}

# ended NAME STATUS: the game ends by itself (within WAIT_S) with STATUS; the hi score is written
# back and the game's replay plays back to its end.
ended() {
  local name=$1 want=$2 status=0
  for _ in $(seq $((WAIT_S * 10))); do kill -0 "$GAME" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$GAME" 2>/dev/null && fail "$name: still running $WAIT_S s after it was told to end"
  wait "$GAME" || status=$?
  GAME=""
  [ "$status" = "$want" ] || fail "$name: exit status $status, expected $want"
  grep -qx 'his=7' "$DIR/Xelto.ini" || fail "$name: the hi score was not written back"
  local replays=("$DIR"/replays/*.xrp)
  [ ${#replays[@]} = 1 ] && [ -f "${replays[0]}" ] || fail "$name: no replay saved"
  local frames
  frames=$(sed -n 's/^frames //p' "${replays[0]}")
  printf '[button]\nshot=0\ndash=1\n[env]\nhis=0\ngamelv=1\n' >"$WORK/sim.ini"
  (cd "$GAME_DIR" && ./xelto-sim --ini "$WORK/sim.ini" --replay "${replays[0]}") 2>"$WORK/sim.err" ||
    { cat "$WORK/sim.err"; fail "$name: the saved replay does not play back"; }
  echo "$name: status $status, hi score written, replay of $frames frames plays back"
}

# ---- 1: not files ---------------------------------------------------------------------------
new_display
mkfifo "$WORK/font.sf2"
fresh_folder notfiles "soundfont=$WORK/font.sf2"$'\n'
rm "$DIR/wav/shot.wav" "$DIR/wav/bom1.wav"
mkfifo "$DIR/wav/shot.wav" "$DIR/gamecontrollerdb.txt"
ln -s /dev/zero "$DIR/wav/bom1.wav"
# A valid header for 64 MB of 8-bit mono samples at 8 kHz, the samples left sparse.
python3 - "$DIR/wav/powitem.wav" <<'EOF'
import struct, sys
n = 64 << 20
with open(sys.argv[1], "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 36 + n) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 1, 8000, 8000, 1, 8) + b"data" + struct.pack("<I", n))
    f.truncate(44 + n)
EOF
play notfiles
xdotool keyup z key Escape
sleep 0.3
xdotool key Escape
ended notfiles 0
for said in "sound wav/shot.wav not loaded: a pipe, not a file" \
            "sound wav/bom1.wav not loaded: a device, not a file" \
            "sound wav/powitem.wav not loaded: larger than 16 MB, the limit for a sound" \
            "controller mappings $DIR/gamecontrollerdb.txt not read: a pipe, not a file" \
            "soundfont $WORK/font.sf2 not used: a pipe, not a file"; do
  grep -qF "xelto: warning: $said" "$WORK/err" || fail "notfiles: no warning \"$said\""
done
other=$(grep -v -e '^xelto: warning: ' -e '^CRITICAL: ' -e '^ALSA lib ' "$WORK/err" || true)
[ -z "$other" ] || fail "notfiles: unexpected text on standard error: $other"
echo "notfiles: five warnings, each naming the file and the reason"

# ---- 2: hangup and quit signals -------------------------------------------------------------
for sig in HUP QUIT; do
  fresh_folder "sig$sig"
  play "SIG$sig"
  kill -"$sig" "$GAME"
  ended "SIG$sig" 0
done
kill "$XVFB"
wait "$XVFB" 2>/dev/null || true
XVFB=""

# ---- 3: the X server killed during play -----------------------------------------------------
new_display
fresh_folder lost
play "display lost"
kill -KILL "$XVFB"
wait "$XVFB" 2>/dev/null || true
XVFB=""
ended "display lost" 1
grep -q "the connection to the display was lost; the game is saved and ends" "$WORK/err" ||
  fail "display lost: it did not say so"

# ---- 4: the window destroyed by another program -----------------------------------------------
new_display
fresh_folder destroyed
play "window destroyed"
xdotool windowclose "$WIN"
ended "window destroyed" 1
grep -qx "xelto: the game's window was destroyed by another program; the game is saved and ends" \
  "$WORK/err" || fail "window destroyed: it did not say so"
other=$(grep -v -e "^xelto: the game's window was destroyed" -e '^CRITICAL: ' -e '^ALSA lib ' \
  "$WORK/err" || true)
[ -z "$other" ] || fail "window destroyed: more than its line on standard error: $other"

# ---- 5: signals with the options screen open ------------------------------------------------
# Music two steps down, effects one: written to [options] by the end the signal makes.
for sig in TERM HUP; do
  fresh_folder "options$sig"
  start "options, SIG$sig"
  xdotool key F1
  sleep 0.5
  xdotool key Left
  sleep 0.2
  xdotool key Left
  sleep 0.2
  xdotool key Down
  sleep 0.2
  xdotool key Left
  sleep 0.5
  kill -"$sig" "$GAME"
  status=0
  for _ in $(seq $((WAIT_S * 10))); do kill -0 "$GAME" 2>/dev/null || break; sleep 0.1; done
  wait "$GAME" || status=$?
  GAME=""
  [ "$status" = 0 ] || fail "options, SIG$sig: exit status $status"
  grep -qx 'music=8' "$DIR/Xelto.ini" && grep -qx 'effects=9' "$DIR/Xelto.ini" ||
    fail "options, SIG$sig: the changes were not kept: $(sed -n '/\[options\]/,$p' "$DIR/Xelto.ini")"
  echo "options, SIG$sig: music=8 and effects=9 kept"
done

# ---- 6: what killed saves left ----------------------------------------------------------------
# A replay recorded by xelto-sim into the replays folder, killed while it saves (its temporary
# file seen): a real leftover. 2,000,000 frames of a paused game whose stick moves every other
# frame (the pause does not see it, the replay keeps it: no two frames in a run) make a 12 MB
# file, a save long enough to be seen (a small one lasts a fraction of a millisecond). A build
# with the sanitizers would take minutes to record it: there the leftover is made as the kill
# leaves it, a part of a replay.
fresh_folder leftovers
mkdir -p "$DIR/replays" "$DIR/screenshots"
if [[ $(ldd "$GAME_DIR/xelto-sim" 2>/dev/null) == *libasan* ]]; then
  printf 'XELTO-REPLAY 1\nseed 0\nrank 1\nbutt' >"$DIR/replays/.20261218-233930-0.xrp.w7VxjW"
  echo "leftovers: a replay's temporary file as a kill leaves it (a build with the sanitizers)"
else
  python3 - "$WORK/long.txt" <<'EOF2'
import sys
with open(sys.argv[1], "w") as f:
    f.write("0 0 1\n" + "0 0 0\n" * 120 + "0 0 0 27\n" + "1 0 0\n0 0 0\n" * ((2000000 - 122) // 2))
EOF2
  printf '[button]\nshot=0\ndash=1\n[env]\nhis=0\ngamelv=1\n' >"$WORK/sim.ini"
  killed=""
  for try in 1 2 3 4 5; do
    (cd "$GAME_DIR" && exec ./xelto-sim --ini "$WORK/sim.ini" --frames 2000000 --input "$WORK/long.txt" \
       --record "$DIR/replays/20261218-233930-0.xrp") >/dev/null 2>&1 &
    sim=$!
    python3 - "$DIR/replays" "$sim" <<'EOF2' && killed=yes
import os, signal, sys, time
folder, pid = sys.argv[1], int(sys.argv[2])
deadline = time.time() + 120
while time.time() < deadline:
    if any(n.startswith(".20261218-233930-0.xrp.") for n in os.listdir(folder)):
        os.kill(pid, signal.SIGKILL)
        sys.exit(0)
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        break
    time.sleep(0.0002)
sys.exit(1)
EOF2
    wait "$sim" 2>/dev/null || true
    if [ -n "$killed" ] && ls -A "$DIR/replays" | grep -q '^\.20261218-233930-0\.xrp\.'; then break; fi
    killed=""
    rm -f "$DIR/replays/20261218-233930-0.xrp"
  done
  rm -f "$WORK/long.txt"
  [ -n "$killed" ] || fail "leftovers: xelto-sim could not be killed while it saved (5 tries)"
  echo "leftovers: xelto-sim killed as it saved, try $try: $(ls -A "$DIR/replays" | tr '\n' ' ')"
fi
# As a kill leaves them: a screenshot's and the settings file's.
printf '\x89PNG\r\n' >"$DIR/screenshots/.xelto-20261218-233930.png.Ab12Cd"
printf '[disp]\nscale=1\n' >"$DIR/.Xelto.ini.Qw12Er"
# One that a running copy of the game is writing now stays.
printf 'XELTO-REPLAY 1\n' >"$DIR/replays/.20261218-233931-0.xrp.Live12"
python3 - "$DIR/replays/.20261218-233931-0.xrp.Live12" "$WORK/held" <<'EOF2' &
import fcntl, sys, time
f = open(sys.argv[1])
fcntl.flock(f, fcntl.LOCK_EX)  # as a writer holds its temporary file
open(sys.argv[2], "w").close()
time.sleep(120)
EOF2
holder=$!
for _ in $(seq $((WAIT_S * 10))); do [ -e "$WORK/held" ] && break; sleep 0.1; done
[ -e "$WORK/held" ] || fail "leftovers: the holder of the live file did not start"
start leftovers
sleep 0.5
kill -TERM "$GAME"
status=0
for _ in $(seq $((WAIT_S * 10))); do kill -0 "$GAME" 2>/dev/null || break; sleep 0.1; done
wait "$GAME" || status=$?
GAME=""
[ "$status" = 0 ] || fail "leftovers: exit status $status"
left=$(find "$DIR" -maxdepth 2 -name '.?*' -type f -printf '%f\n')
kill "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true
[ "$left" = ".20261218-233931-0.xrp.Live12" ] ||
  fail "leftovers: after the next run, not only the file being written is left: $left"
echo "leftovers: gone after the next run, the one being written kept"
echo "endings: all passed"
