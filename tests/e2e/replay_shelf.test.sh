#!/usr/bin/env bash
# The theatre and attract mode at any size, in the real window on a private X server:
#   1. 10,000 replays in the replays folder, a link to a folder elsewhere (which is never
#      pruned): F3 shows the list, attract mode shows its demo after 30 s with nothing pressed,
#      and a replay chosen in the list plays. The window's frames never stop for long: the
#      longest gap between two frames shown (XELTO_STATS=1) stays under a bound that a loaded
#      machine meets (the figures themselves come from bench/replay_shelf.sh).
#   2. a replay of 2,000,000 frames (a game left paused for over nine hours): the theatre checks
#      it, plays it and seeks through it, then attract mode shows it, the window's resident
#      memory bounded all the while, and its frames never held either.
# Usage: replay_shelf.test.sh GAME_DIR SOURCE_DIR
set -euo pipefail

GAME_DIR=$(cd "$1" && pwd)
HERE=$(cd "$2" && pwd)/tests/e2e
ART=$(dirname "$GAME_DIR")/e2e-artifacts/replay_shelf
SIM=$GAME_DIR/xelto-sim
SCREEN_W=640
SCREEN_H=480
PLAY_FRAMES=0

source "$HERE/window_lib.sh"

# The longest gap allowed between two frames shown. The frames come every 16.7 ms and the
# measured gaps are under 35 ms; the bound leaves room for a machine busy with other tests (the
# replays were once read on the window's thread: 26 s for 10,000).
GAP_MS=1000
[ -n "${XELTO_SLOW_BUILD:-}" ] && GAP_MS=4000
# The resident memory allowed: 150 MB, whatever the replay's length (its input is kept as runs
# of equal frames: the paused game is a few runs).
RSS_MB=150

# The text rows of the list: the first one is drawn once the replays are read.
first_row() { convert "$1" -crop 240x8+40+56 +repage -format '%[fx:maxima]' info:; }
# A part of the picture, by the hash of its pixels.
part() { convert "$1" -crop "$2" +repage -depth 8 rgb:- | md5sum | cut -d' ' -f1; }
# The list's panel is there: the frame line of its left side (the list takes the whole width),
# all in one ink.
panel_shown() {
  [ "$(convert "$1" -crop 1x100+2+60 +repage -format '%k %[fx:maxima]' info:)" != "1 0" ] &&
    [ "$(convert "$1" -crop 1x100+2+60 +repage -format '%k' info:)" = 1 ]
}

shown_within() {  # shown_within WHAT SECONDS COMMAND...: grabs the window until COMMAND holds
  local what=$1 seconds=$2 deadline
  shift 2
  deadline=$((SECONDS + seconds))
  while :; do
    grab now
    "$@" "$ART/now.png" && return 0
    [ $SECONDS -ge $deadline ] && fail "$what: not within $seconds s ($ART/now.png)"
    sleep 0.2
  done
}
rows_filled() { panel_shown "$1" && [ "$(first_row "$1")" != 0 ]; }
list_gone() { ! panel_shown "$1"; }
# Attract mode: DEMO PLAY on the bottom row, and a game where the title was.
demo_shown() {
  [ "$(part "$1" 320x8+0+232)" != "$(part "$ART/title.png" 320x8+0+232)" ] &&
    [ "$(part "$1" 320x140+0+40)" != "$(part "$ART/title.png" 320x140+0+40)" ]
}

# memory: the game's resident memory now and its peak, in MB.
memory() { awk '/^VmRSS:/ { r = $2 } /^VmHWM:/ { h = $2 } END { printf "%d %d\n", r / 1024, h / 1024 }' "/proc/$GAME_PID/status"; }

# finish NAME: SIGTERM ends the game (status 0); GAP is its longest gap between frames, in ms.
finish() {
  kill -TERM "$GAME_PID"
  local status=0
  for _ in $(seq 600); do kill -0 "$GAME_PID" 2>/dev/null || break; sleep 0.1; done
  wait "$GAME_PID" || status=$?
  GAME_PID=""
  [ "$status" = 0 ] || { cat "$ART/$1.stderr"; fail "$1: exit status $status"; }
  GAP=$(sed -n 's/.*longest gap \([0-9.]*\) ms.*/\1/p' "$ART/$1.stderr")
  [ -n "$GAP" ] || { cat "$ART/$1.stderr"; fail "$1: no frame figures (XELTO_STATS=1)"; }
}

gap_within() {  # gap_within NAME MS
  echo "$1: longest gap between frames $2 ms (bound $GAP_MS ms)"
  awk -v g="$2" -v b="$GAP_MS" 'BEGIN { exit !(g + 0 < b) }' || fail "$1: the frames stopped for $2 ms"
}

start_xvfb
start_wm

# ---- 1: 10,000 replays -----------------------------------------------------------------------
DIR=$(make_folder many)
write_ini "$DIR/Xelto.ini"
mkdir "$WORK/elsewhere"
ln -s "$WORK/elsewhere" "$DIR/replays"
# Names of the committed demo (hard links: no disk), one minute apart, scores made up.
python3 - "$GAME_DIR/data/demo.xrp" "$WORK/elsewhere" <<'EOF'
import datetime, os, shutil, sys
demo, folder = sys.argv[1], sys.argv[2]
first = os.path.join(folder, "first.xrp")
shutil.copy(demo, first)
t = datetime.datetime(2026, 1, 1)
for i in range(10000):
    name = (t + datetime.timedelta(minutes=i)).strftime("%Y%m%d-%H%M%S") + "-%d.xrp" % (i * 37 % 100000)
    os.link(first, os.path.join(folder, name))
os.remove(first)
EOF
start_game "$DIR" many XELTO_STATS=1 SDL_AUDIODRIVER=dummy
sleep 0.5
grab title
xdotool key F3
shown_within "the list of 10,000 replays" 60 rows_filled
echo "the list of 10,000 replays is shown"
press BackSpace
shown_within "attract mode after 30 s with nothing pressed" 90 demo_shown
echo "attract mode shows a demo"
press Left
sleep 0.5
xdotool key F3
shown_within "the list again" 30 rows_filled
echo "the list again"
xdotool key Return
shown_within "the newest replay playing" 60 list_gone
echo "the newest replay plays"
grab many-playing
sleep 2
finish many
gap_within "10,000 replays" "$GAP"

# ---- 2: a replay of 2,000,000 frames ----------------------------------------------------------
if [ -n "${XELTO_SLOW_BUILD:-}" ]; then
  # The sanitizers' shadow memory makes the resident size meaningless, and recording the long
  # replay would take minutes.
  echo "the long replay: skipped in a build with the sanitizers"
  echo "PASS"
  exit 0
fi
DIR=$(make_folder long)
write_ini "$DIR/Xelto.ini"
mkdir "$DIR/replays"
# A game started, paused at once and left: every paused frame is recorded.
python3 - "$WORK/long.txt" <<'EOF'
import sys
with open(sys.argv[1], "w") as f:
    f.write("0 0 1\n" + "0 0 0\n" * 120 + "0 0 0 27\n" + "0 0 0\n" * (2000000 - 122))
EOF
cp "$DIR/Xelto.ini" "$WORK/sim.ini"
(cd "$GAME_DIR" && "$SIM" --ini "$WORK/sim.ini" --frames 2000000 --input "$WORK/long.txt" \
   --record "$DIR/replays/20261218-120000-0.xrp") >/dev/null || fail "xelto-sim --record did not run"
rm "$WORK/long.txt"
start_game "$DIR" long XELTO_STATS=1 SDL_AUDIODRIVER=dummy
sleep 0.5
grab title
read -r rss peak < <(memory)
echo "the title screen: $rss MB resident"
xdotool key F3
shown_within "the list" 30 rows_filled
xdotool key Return
shown_within "the long replay checked and playing" 120 list_gone
for key in Right Right Left Right Left Left; do
  xdotool key "$key"
  sleep 0.3
done
read -r rss peak < <(memory)
echo "the theatre on 2,000,000 frames: $rss MB resident, $peak MB at most (bound $RSS_MB MB)"
[ "$rss" -lt "$RSS_MB" ] && [ "$peak" -lt "$RSS_MB" ] || fail "the theatre took $rss MB ($peak MB at most)"
xdotool key Escape
shown_within "the list after the theatre" 30 rows_filled
press BackSpace
shown_within "attract mode on the long replay" 90 demo_shown
sleep 1
read -r rss peak < <(memory)
echo "attract mode on 2,000,000 frames: $rss MB resident, $peak MB at most (bound $RSS_MB MB)"
[ "$rss" -lt "$RSS_MB" ] && [ "$peak" -lt "$RSS_MB" ] || fail "attract mode took $rss MB ($peak MB at most)"
finish long
gap_within "the long replay" "$GAP"
echo "PASS"
