#!/bin/bash
# The game in a real window on a virtual X server: the window is found by its caption, is as
# large as the desktop allows at a whole factor, shows exactly the picture that xelto-sim writes,
# runs at 60 frames per second, and ends with status 0 on SIGTERM and on Esc Esc, writing the
# hi score back each time.
# Arguments: the game folder (working directory) and the source folder.
set -u
game=$1
src=$2
for tool in Xvfb xdotool xwininfo import compare convert; do
  if ! command -v "$tool" > /dev/null; then
    echo "skipped: $tool is not installed"
    exit 0
  fi
done
[ -x "$game/xelto" ] || { echo "no $game/xelto"; exit 1; }
# In the sanitizer build, leaks of the system libraries the window loads are not the game's.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$src/tests/e2e/lsan.supp:print_suppressions=0"

# How long the window may take to show, to draw and to end: a bound that a build with the
# sanitizers on a loaded machine meets with room to spare.
wait_s=60
tmp=$(mktemp -d)
xvfb=""
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2> /dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2> /dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  [ -f "$tmp/err" ] && grep -v "cannot open" "$tmp/err" | tail -5
  exit 1
}

# A display of our own: -displayfd picks a free number; -noreset keeps it as it is when the first
# game has gone, for the second.
Xvfb -displayfd 3 -noreset -screen 0 1280x960x24 -nolisten tcp 3> "$tmp/display" 2> /dev/null &
xvfb=$!
for _ in $(seq $((wait_s * 10))); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$tmp/display")"
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy XELTO_NO_MESSAGEBOX=1 XELTO_STATS=1

# The program reads the settings beside itself: a copy of it gets its own settings file.
cp "$game/xelto" "$tmp/xelto"
fresh_settings() {
  sed 's/^his=.*/his=4242/' "$src/data/Xelto.ini" > "$tmp/Xelto.ini"
  touch -d '2020-01-01 00:00' "$tmp/Xelto.ini"
}

start() {
  (cd "$game" && exec "$tmp/xelto" 2> "$tmp/err" < /dev/null) &
  game_pid=$!
  window=""
  for _ in $(seq $((wait_s * 10))); do
    window=$(xdotool search --name "タイトル" 2> /dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || fail "no window named タイトル within $wait_s s"
}

# Waits for the game to end; checks the status and that the hi score was written back.
finish() {
  local how=$1
  wait "$game_pid"
  local status=$?
  game_pid=""
  [ "$status" -eq 0 ] || fail "$how: exit status $status"
  grep -q '^his=4242$' "$tmp/Xelto.ini" || fail "$how: hi score lost"
  [ "$(stat -c %Y "$tmp/Xelto.ini")" -gt 1600000000 ] || fail "$how: hi score not written back"
}

# The title screen does not move: any of its frames from the headless run is the same picture.
sed 's/^his=.*/his=4242/' "$src/data/Xelto.ini" > "$tmp/sim.ini"
(cd "$game" && ./xelto-sim --ini "$tmp/sim.ini" --frames 60 --shot "60:$tmp/sim.png") \
  > /dev/null 2>&1 || fail "xelto-sim did not run"

# shows_title: the window's picture, sampled down to the game's 320 x 240, is the title's above
# the title's line of keys (rows 224 on), which the shell writes over the window's picture only.
above() { convert "$1" -crop 320x224+0+0 +repage "$2"; }
above "$tmp/sim.png" "$tmp/sim-above.png"
shows_title() {
  import -window "$window" "$tmp/window.png" 2> /dev/null || return 1
  convert "$tmp/window.png" -sample 25% "$tmp/window1x.png"
  above "$tmp/window1x.png" "$tmp/window-above.png"
  differ=$(compare -metric AE "$tmp/sim-above.png" "$tmp/window-above.png" null: 2>&1)
  [ "$differ" = "0" ]
}

fresh_settings
start
size=""
differ="no picture"
for _ in $(seq $((wait_s * 10))); do
  size=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
  [ "$size" = "1280x960" ] && break
  sleep 0.1
done
[ "$size" = "1280x960" ] || fail "window is $size, not 1280x960 (4 x on 1280 x 960)"
# Three seconds of frames at least for the rate, and the title drawn.
shown=$SECONDS
for _ in $(seq $((wait_s * 10))); do
  shows_title && break
  sleep 0.1
done
[ -s "$tmp/window.png" ] || fail "no screenshot"
[ "$differ" = "0" ] || fail "$differ pixels differ from xelto-sim's picture"
while [ $((SECONDS - shown)) -lt 3 ]; do sleep 0.2; done
kill -TERM "$game_pid"
finish SIGTERM
fps=$(sed -n 's/^xelto: .* = \([0-9.]*\) fps.*/\1/p' "$tmp/err")
[ -n "$fps" ] || fail "no frame statistics"
# Never faster than 60: the pacing waits. A busy machine makes frames late, but not as late as
# the 30 per second of a frame that waited for two blanks.
awk -v f="$fps" 'BEGIN { exit !(f >= 42 && f <= 66) }' || fail "$fps frames per second"

convert "$tmp/window1x.png" -sample 400% "$tmp/window4x.png"
differ=$(compare -metric AE "$tmp/window.png" "$tmp/window4x.png" null: 2>&1)
[ "$differ" = "0" ] || fail "$differ pixels are not part of whole 4 x 4 squares"

# Esc shows the pause screen, a second Esc ends the program.
fresh_settings
start
sleep 1
xdotool key --window "$window" Escape
sleep 0.3
xdotool key --window "$window" Escape
for _ in $(seq $((wait_s * 10))); do kill -0 "$game_pid" 2> /dev/null || break; sleep 0.1; done
kill -0 "$game_pid" 2> /dev/null && fail "Esc Esc: still running $wait_s s later"
finish "Esc Esc"

echo "window test passed: 1280x960, $fps fps, picture identical to xelto-sim"
