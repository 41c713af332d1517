#!/usr/bin/env bash
# What a full replays folder and a very long replay cost the window program: the longest gap
# between two frames shown (XELTO_STATS=1) while the theatre's list opens and attract mode picks
# its demo from a folder of many replays, and the resident memory while the theatre and attract
# mode show a 2,000,000-frame replay (a game left paused for over nine hours).
#
#   bench/replay_shelf.sh [--replays N] [--linked] [--case list|long|all] [--rounds N]
#                         GAME_DIR [GAME_DIR ...]
#
#   --replays N  replays in the folder for the list case (default 10000)
#   --linked     the replays folder is a link to a folder elsewhere (which is never pruned)
#   --case C     list: the folder of many replays; long: the 2,000,000-frame replay; all (default)
#   --rounds N   runs of each case and game folder, the folders taken in turn (default 1)
#
# Each GAME_DIR is a build's game folder (build/game). The game runs from a private copy with a
# settings file beside the program, so its replays are the copy's. The many replays are names of
# one file (the committed demo, hard links), so the folder costs no disk; the long replay is
# recorded by the folder's xelto-sim. Each run has an X server of its own. The list case presses
# F3, Esc, waits for attract mode (30 s idle), presses a key, opens the list again and plays the
# newest replay for a few seconds; the long case plays the long replay in the theatre, seeks,
# leaves, and waits for attract mode to show it.
#
# The printed lines: `list N: longest gap MS ms, late FRAMES` and `long: theatre VmRSS MB (peak
# MB), attract VmRSS MB (peak MB)`. The exit status is 0 once every run has been measured.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
replays=10000 linked=0 which=all rounds=1
games=()
while [ $# -gt 0 ]; do
  case $1 in
    --replays) replays=$2; shift 2 ;;
    --linked) linked=1; shift ;;
    --case) which=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    -*) echo "replay_shelf.sh: unknown option $1" >&2; exit 2 ;;
    *) games+=("$(cd "$1" && pwd)"); shift ;;
  esac
done
[ ${#games[@]} -gt 0 ] || { sed -n '7,8p' "$0" >&2; exit 2; }
for tool in Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool (scripts/deps.sh test)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/xelto-shelf.XXXXXX)
xvfb="" game=""
cleanup() {
  local pid
  for pid in $game $xvfb; do kill -KILL "$pid" 2>/dev/null || true; done
  for pid in $game $xvfb; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

start_x() {
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(cat "$work/display")"
  for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "Xvfb on $DISPLAY does not answer" >&2
  exit 1
}

stop_x() {
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=""
}

# copy GAME NAME: a private game folder with its own settings beside the program.
copy() {
  local dir=$work/$2
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$1/xelto" "$dir/"
  cp -r "$1/bmp" "$1/wav" "$1/data" "$dir/"
  cp "$1"/*.mid "$dir/"
  printf '[disp]\nscale=2\n[button]\nshot=0\ndash=1\n[env]\nhis=0\ngamelv=1\n' >"$dir/Xelto.ini"
  echo "$dir"
}

# The game's replays folder in DIR: a folder of its own, or a link to one elsewhere.
replays_folder() {
  local dir=$1
  if [ "$linked" = 1 ]; then
    mkdir -p "$dir.elsewhere"
    ln -s "$dir.elsewhere" "$dir/replays"
  else
    mkdir -p "$dir/replays"
  fi
  echo "$dir/replays"
}

run() {
  local dir=$1
  (cd "$dir" && exec env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy XELTO_STATS=1 \
     XELTO_NO_MESSAGEBOX=1 ./xelto 2>"$dir/stderr" </dev/null) &
  game=$!
  local win=""
  for _ in $(seq 200); do
    win=$(xdotool search --name '^タイトル$' 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    kill -0 "$game" 2>/dev/null || { cat "$dir/stderr" >&2; echo "the game ended early" >&2; exit 1; }
    sleep 0.1
  done
  [ -n "$win" ] || { echo "no window within 20 s" >&2; exit 1; }
  xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
  sleep 1
}

press() {
  xdotool keydown "$1"
  sleep 0.1
  xdotool keyup "$1"
}

# Ends the game with SIGTERM (it saves and prints its figures) within 300 s.
finish() {
  kill -TERM "$game"
  for _ in $(seq 3000); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
  wait "$game" 2>/dev/null || true
  game=""
}

# memory: the game's resident memory now and its peak, in MB.
memory() {
  awk '/^VmRSS:/ { rss = $2 } /^VmHWM:/ { hwm = $2 } END { printf "%.0f MB (peak %.0f MB)", rss / 1024, hwm / 1024 }' \
    "/proc/$game/status"
}

list_case() {
  local g=$1 dir folder stamp i gap late
  dir=$(copy "$g" list)
  folder=$(replays_folder "$dir")
  # Named as the game names them, one minute apart, scores made up.
  python3 - "$dir/data/demo.xrp" "$folder" "$replays" <<'EOF'
import datetime, os, sys
demo, folder, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
t = datetime.datetime(2026, 1, 1)
for i in range(n):
    name = (t + datetime.timedelta(minutes=i)).strftime("%Y%m%d-%H%M%S") + "-%d.xrp" % (i * 37 % 100000)
    os.link(demo, os.path.join(folder, name))
EOF
  run "$dir"
  press F3
  sleep 3
  press BackSpace   # closes the list (Esc would start a game on the title)
  sleep 33   # attract mode after 30 s with nothing pressed: it picks the best replay
  press Left
  sleep 2
  press F3
  sleep 3
  press Return
  sleep 4
  finish
  gap=$(sed -n 's/.*longest gap \([0-9.]*\) ms.*/\1/p' "$dir/stderr")
  late=$(sed -n 's/.*; \([0-9]*\) late,.*/\1/p' "$dir/stderr")
  [ -n "$gap" ] || { cat "$dir/stderr" >&2; echo "no frame figures" >&2; exit 1; }
  # The shelf's own line, where the game has one: the folder read off the frames' way.
  read=$(sed -n 's/^xelto: replays read by their headers: \(.*\)$/\1/p' "$dir/stderr")
  echo "list $replays$([ "$linked" = 1 ] && echo ' (linked folder)'): longest gap $gap ms, $late late${read:+; headers: $read} ($g)"
  rm -rf "$dir" "$dir.elsewhere"
}

long_case() {
  local g=$1 dir folder theatre attract
  dir=$(copy "$g" long)
  folder=$(replays_folder "$dir")
  if [ ! -f "$work/long.xrp" ]; then
    # A game started, paused at once and left: every paused frame is recorded.
    python3 - "$work/long.txt" <<'EOF'
import sys
with open(sys.argv[1], "w") as f:
    f.write("0 0 1\n" + "0 0 0\n" * 120 + "0 0 0 27\n" + "0 0 0\n" * (2000000 - 122))
EOF
    printf '[button]\nshot=0\ndash=1\n[env]\nhis=0\ngamelv=1\n' >"$work/sim.ini"
    (cd "$g" && ./xelto-sim --ini "$work/sim.ini" --frames 2000000 --input "$work/long.txt" \
       --record "$work/long.xrp") >/dev/null
  fi
  cp "$work/long.xrp" "$folder/20260101-000000-0.xrp"
  run "$dir"
  press F3
  sleep 2
  press Return
  sleep 12   # the replay is checked through before it plays
  press Right
  sleep 1
  press Left
  sleep 1
  press Right
  sleep 2
  theatre=$(memory)
  press Escape
  sleep 1
  press BackSpace
  sleep 45   # attract mode after 30 s with nothing pressed, then checked and shown
  attract=$(memory)
  finish
  echo "long: theatre $theatre, attract $attract ($g)"
  rm -rf "$dir" "$dir.elsewhere"
}

for _ in $(seq "$rounds"); do
  for g in "${games[@]}"; do
    start_x
    case $which in
      list) list_case "$g" ;;
      long) long_case "$g" ;;
      all) list_case "$g"; long_case "$g" ;;
      *) echo "replay_shelf.sh: unknown case $which" >&2; exit 2 ;;
    esac
    stop_x
  done
done
