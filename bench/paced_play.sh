#!/usr/bin/env bash
# Plays the windowed game at its own pace under a virtual X server, with the sound on SDL's disk
# audio driver, and prints what it cost: the processor time of the game (all its threads) and of
# the X server, each as a share of one core, first while the still title screen shows and then
# while a game is played; the time from the process start to the first frame shown; the largest
# resident set; and how many seconds of the recorded sound had sound in them.
#
#   bench/paced_play.sh [--title S] [--play S] [--rounds N] [--scale N] [--soundfont F]
#                       GAME_DIR [GAME_DIR ...]
#
#   --title S      seconds on the title screen, nothing pressed (default 10)
#   --play S       seconds of play after that, the shot button held (default 20; at rank 1 the
#                  ship is shot down after about 40 s)
#   --rounds N     runs of each game folder, the folders taken in turn (default 1)
#   --scale N      the window's scale factor (default 4: 1280 x 960)
#   --soundfont F  the music's soundfont (default FluidR3_GM)
#
# Several game folders (an old build's and a new one's) are measured side by side in one run;
# with more than one run a table of medians, minimums and maximums follows. Each GAME_DIR is a
# build's game folder (build/game); the start-up is timed by the build's
# bench/libxelto_first_present.so beside it. The game runs from a private copy with its own
# settings file, so the folder's hi score is left alone. The X server is started afresh for each
# run on a free display, so that its processor time is the game's alone.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
"$here/../scripts/deps.sh" test

title=10 play=20 rounds=1 scale=4
font=/usr/share/sounds/sf2/FluidR3_GM.sf2
games=()
while [ $# -gt 0 ]; do
  case $1 in
    --title) title=$2; shift 2 ;;
    --play) play=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --scale) scale=$2; shift 2 ;;
    --soundfont) font=$2; shift 2 ;;
    -*) echo "paced_play.sh: unknown option $1" >&2; exit 2 ;;
    *) games+=("$(cd "$1" && pwd)"); shift ;;
  esac
done
[ ${#games[@]} -gt 0 ] || { sed -n '9,10p' "$0" >&2; exit 2; }

work=$(mktemp -d)
xvfb="" timer=""
cleanup() {
  local pid
  for pid in $timer $xvfb; do kill "$pid" 2>/dev/null || true; done
  for pid in $timer $xvfb; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

tick_hz=$(getconf CLK_TCK)
# Processor time of a process and all its threads so far, in clock ticks (user + system).
ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
# A share of one core: ticks used over seconds of wall time, in per cent.
share() { awk -v t="$1" -v s="$2" -v hz="$tick_hz" 'BEGIN { printf "%.2f", 100 * t / hz / s }'; }
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
# The bytes written so far to the recording.
recorded() { stat -c %s "$work/out.raw" 2>/dev/null || echo 0; }

# An X server of our own: it picks a free display number itself (-displayfd), so that a server
# of another root on the machine, whose lock files we cannot see, never answers in its place.
start_xvfb() {
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 1400x1050x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || { echo "paced_play.sh: the X server did not start" >&2; exit 1; }
  display=:$(cat "$work/display")
}

# The seconds of a slice of the recording (16-bit stereo at RATE) whose level is above -50 dBFS.
loud_seconds() {
  python3 - "$work/out.raw" "$1" "$2" "$3" <<'PY'
import array, math, sys
path, rate, start, end = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
with open(path, "rb") as f:
    f.seek(start)
    data = array.array("h", f.read(max(0, end - start) // 4 * 4))
second = 2 * rate
loud = total = 0
for i in range(0, len(data) - second + 1, second):
    block = data[i:i + second]
    rms = math.sqrt(sum(v * v for v in block) / len(block))
    total += 1
    loud += rms > 32768 * 10 ** (-50 / 20)
print(f"{loud} of {total}")
PY
}

# run GAME_DIR: one measured run; appends its figures to $work/figures.
run() {
  local game=$1 pid window t0 t1 t2 g0 g1 g2 x0 x1 x2 a1 a2 rate sound
  start_xvfb
  cp "$game/xelto" "$work/xelto-paced"
  printf '[disp]\nfullscreen=off\nscale=%s\n[button]\nshot=0\ndash=1\n[env]\nhis=0\ngamelv=1\nsoundfont=%s\n' \
    "$scale" "$font" >"$work/Xelto.ini"
  rm -f "$work/out.raw"
  local launch
  launch=$(date +%s%N)
  (cd "$game" && exec env DISPLAY="$display" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" \
     XELTO_STATS=1 XELTO_LAUNCH_NS="$launch" LD_PRELOAD="$game/../bench/libxelto_first_present.so" \
     /usr/bin/time -v -o "$work/time.txt" "$work/xelto-paced" 2>"$work/stderr.txt") &
  timer=$!
  # The game is the child of /usr/bin/time that runs our copy.
  pid=""
  for _ in $(seq 100); do
    for child in $(cat "/proc/$timer/task/$timer/children" 2>/dev/null); do
      [ "$(cat "/proc/$child/comm" 2>/dev/null)" = xelto-paced ] && pid=$child
    done
    [ -n "$pid" ] && break
    sleep 0.05
  done
  [ -n "$pid" ] || { echo "paced_play.sh: the game did not start" >&2; exit 1; }
  window=$(DISPLAY=$display timeout 10 xdotool search --sync --pid "$pid" --name 'タイトル' | head -1 || true)
  [ -n "$window" ] && DISPLAY=$display xdotool windowfocus --sync "$window"
  sleep 1  # the start-up's own work is not the title screen's
  if [ -z "$window" ] || ! kill -0 "$pid" 2>/dev/null; then
    echo "paced_play.sh: $game: the game's window did not stay open; it said:" >&2
    cat "$work/stderr.txt" >&2
    exit 1
  fi

  # The title screen: nothing pressed.
  t0=$(now) g0=$(ticks "$pid") x0=$(ticks "$xvfb")
  sleep "$title"
  t1=$(now) g1=$(ticks "$pid") x1=$(ticks "$xvfb") a1=$(recorded)
  # Play: the game reads the keyboard's state once per frame, so the shot button stays held for
  # the whole phase (the first frame that sees it starts the game).
  DISPLAY=$display xdotool keydown z
  sleep "$play"
  t2=$(now) g2=$(ticks "$pid") x2=$(ticks "$xvfb") a2=$(recorded)
  DISPLAY=$display xdotool keyup z
  kill -TERM "$pid"
  wait "$timer" || true
  timer=""
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=""

  local ts ps first rss fps
  ts=$(elapsed "$t0" "$t1") ps=$(elapsed "$t1" "$t2")
  first=$(sed -n 's/^xelto: first frame shown \([0-9.]*\) ms.*/\1/p' "$work/stderr.txt")
  fps=$(sed -n 's/^xelto: [0-9]* frames in [0-9.]* s = \([0-9.]*\) fps.*/\1/p' "$work/stderr.txt")
  rss=$(sed -n 's/^\tMaximum resident set size (kbytes): //p' "$work/time.txt")
  # The recording has no header: the rate is the one the game says it mixed at.
  rate=$(sed -n 's/^xelto: sound mixed at \([0-9]*\) Hz.*/\1/p' "$work/stderr.txt")
  if [ -n "$rate" ]; then
    sound="$(loud_seconds "$rate" "$a1" "$a2") s of play had sound ($rate Hz, as the game said)"
  else
    sound="not checked: the game did not say the rate it mixed at"
  fi
  local tg tx pg px
  tg=$(share $((g1 - g0)) "$ts") tx=$(share $((x1 - x0)) "$ts")
  pg=$(share $((g2 - g1)) "$ps") px=$(share $((x2 - x1)) "$ps")
  printf '%s\n  start-up %s ms; %s fps; maximum resident set %.1f MB\n' "$game" "${first:-?}" \
    "${fps:-?}" "$(awk -v r="${rss:-0}" 'BEGIN { print r / 1024 }')"
  printf '  title %.1f s: game %s %%, X server %s %%, both %s %% of one core\n' "$ts" "$tg" "$tx" \
    "$(awk -v a="$tg" -v b="$tx" 'BEGIN { printf "%.2f", a + b }')"
  printf '  play  %.1f s: game %s %%, X server %s %%, both %s %% of one core\n' "$ps" "$pg" "$px" \
    "$(awk -v a="$pg" -v b="$px" 'BEGIN { printf "%.2f", a + b }')"
  printf '  sound: %s\n' "$sound"
  printf '%s startup_ms %s\n%s title_game %s\n%s title_x %s\n%s play_game %s\n%s play_x %s\n' \
    "$game" "${first:-nan}" "$game" "$tg" "$game" "$tx" "$game" "$pg" "$game" "$px" >>"$work/figures"
  printf '%s title_both %s\n%s play_both %s\n' "$game" "$(awk -v a="$tg" -v b="$tx" 'BEGIN { print a + b }')" \
    "$game" "$(awk -v a="$pg" -v b="$px" 'BEGIN { print a + b }')" >>"$work/figures"
}

read -r load_before _ </proc/loadavg
echo "$(nproc) processors; load average (1 min) $load_before at the start; window scale $scale; soundfont $font"
for r in $(seq "$rounds"); do
  for g in "${games[@]}"; do run "$g"; done
done
read -r load_after _ </proc/loadavg
echo "load average (1 min) $load_after at the end"

if [ $((rounds * ${#games[@]})) -gt 1 ]; then
  python3 - "$work/figures" <<'PY'
import collections, statistics, sys
figures = collections.defaultdict(list)
for line in open(sys.argv[1]):
    game, name, value = line.rsplit(" ", 2)
    if value != "nan":
        figures[(game, name)].append(float(value))
names = [("startup_ms", "start-up, ms"), ("title_game", "title: game, % of a core"),
         ("title_x", "title: X server, %"), ("title_both", "title: both, %"),
         ("play_game", "play: game, %"), ("play_x", "play: X server, %"),
         ("play_both", "play: both, %")]
games = list(dict.fromkeys(g for g, _ in figures))
print("\nmedian (min - max) over the runs")
print(f"{'':26s}" + "".join(f"  {g[-38:]:>38s}" for g in games))
for key, label in names:
    cells = []
    for g in games:
        v = figures.get((g, key), [])
        cells.append(f"{statistics.median(v):.2f} ({min(v):.2f} - {max(v):.2f})" if v else "-")
    print(f"{label:26s}" + "".join(f"  {c:>38s}" for c in cells))
PY
fi
