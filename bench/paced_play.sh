#!/usr/bin/env bash
# Plays the windowed game for a while at its own pace, under a virtual X server, with the music
# on SDL's disk audio driver, and prints what it cost: processor time against wall time, and the
# largest resident set. Also prints the time from the process start to the first frame shown.
#
#   bench/paced_play.sh GAME_DIR [SECONDS] [SOUNDFONT]
#
# GAME_DIR is a build's game folder (build/game); the start-up is timed by the build's
# bench/libxelto_first_present.so beside it. The game runs from a private copy with its own
# settings file, so the folder's hi score is left alone. A game is started at rank 1 with the
# shot button (Z), which stays held: the ship fires all the time and is left to be shot down.
set -euo pipefail
"$(dirname "$0")/../scripts/deps.sh" test  # Xvfb, xdotool, /usr/bin/time

game=$(cd "${1:?usage: paced_play.sh GAME_DIR [SECONDS] [SOUNDFONT]}" && pwd)
seconds=${2:-60}
font=${3:-/usr/share/sounds/sf2/FluidR3_GM.sf2}
display=:${XELTO_PERF_DISPLAY:-95}

work=$(mktemp -d)
xvfb=
cleanup() {
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if ! DISPLAY=$display xdotool getmouselocation >/dev/null 2>&1; then
  Xvfb "$display" -screen 0 1280x960x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do
    DISPLAY=$display xdotool getmouselocation >/dev/null 2>&1 && break
    sleep 0.1
  done
fi

cp "$game/xelto" "$work/xelto-paced"
printf '[disp]\nfullscreen=off\nscale=\n[button]\nshot=0\ndash=1\n[env]\nhis=0\ngamelv=1\nsoundfont=%s\n' \
  "$font" >"$work/Xelto.ini"

shim=$game/../bench/libxelto_first_present.so
cd "$game"
DISPLAY=$display SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" XELTO_STATS=1 \
  XELTO_LAUNCH_NS=$(date +%s%N) LD_PRELOAD=$shim \
  /usr/bin/time -v -o "$work/time.txt" "$work/xelto-paced" 2>"$work/stderr.txt" &
timer=$!
for _ in $(seq 100); do
  pid=$(pgrep -P "$timer" || true)
  [[ -n $pid ]] && break
  sleep 0.05
done
export DISPLAY=$display
window=$(timeout 10 xdotool search --sync --pid "$pid" --name 'タイトル' | head -1)
# The game reads the keyboard's state once per frame, so a key must stay down across a frame:
# the shot button is held for the whole run (the first frame that sees it starts the game).
xdotool windowfocus --sync "$window"
xdotool keydown z
sleep "$seconds"
xdotool keyup z
kill -TERM "$pid"
wait "$timer" || true

field() { sed -n "s/^\t$1: //p" "$work/time.txt"; }
user=$(field 'User time (seconds)')
sys=$(field 'System time (seconds)')
wall=$(field 'Elapsed (wall clock) time (h:mm:ss or m:ss)')
rss=$(field 'Maximum resident set size (kbytes)')
awk -v u="$user" -v s="$sys" -v w="$wall" -v r="$rss" -v f="$font" 'BEGIN {
  n = split(w, p, ":"); secs = 0; for (i = 1; i <= n; ++i) secs = secs * 60 + p[i];
  printf "soundfont %s\n", f;
  printf "user %.2f s + sys %.2f s over %.2f s wall = %.1f %% of one core\n", u, s, secs,
         100 * (u + s) / secs;
  printf "maximum resident set %.1f MB\n", r / 1024;
}'
grep -E '^xelto: (first frame|[0-9]+ frames)' "$work/stderr.txt" || true
# What the disk audio driver wrote (44.1 kHz, 16-bit stereo): the seconds in which something
# sounded, music or effects, so that a quiet measurement is not mistaken for a cheap one.
python3 - "$work/out.raw" <<'PY'
import array, math, sys
data = array.array("h", open(sys.argv[1], "rb").read())
second = 2 * 44100
loud = total = 0
for i in range(0, len(data) - second + 1, second):
    block = data[i:i + second]
    rms = math.sqrt(sum(v * v for v in block) / len(block))
    total += 1
    loud += rms > 32768 * 10 ** (-50 / 20)
print(f"audio: sound in {loud} of {total} s")
PY
