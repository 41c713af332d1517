#!/usr/bin/env bash
# The real game in its window, on a private X server (Xvfb), with its sound written to a file by
# SDL's disk audio driver. Keys come from xdotool; what the window shows is compared pixel for
# pixel with what xelto-sim draws for the same settings, and the sound file is checked for the
# rank tick, the stage music and the shots. Screenshots and logs stay in the build folder
# (e2e-artifacts/) so that a failure can be looked at.
#
# Usage: window.test.sh GAME_DIR SOURCE_DIR
set -euo pipefail

GAME_DIR=$(cd "$1" && pwd)
HERE=$(cd "$2" && pwd)/tests/e2e
ART=$(dirname "$GAME_DIR")/e2e-artifacts
SIM=$GAME_DIR/xelto-sim
# The screen is wide enough for the window at scale 3 (960 x 720) and leaves a letterbox
# around the full-screen picture: 1400 x 1000 holds scale 4 (1280 x 960) at (60, 20).
SCREEN_W=1400
SCREEN_H=1000
# Frames of play drawn by xelto-sim to recognise the window's picture by (4 s).
PLAY_FRAMES=240

for tool in Xvfb xdotool import compare convert python3; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool (scripts/deps.sh test)"; exit 1; }
done

rm -rf "$ART"
mkdir -p "$ART"
# Everything said here is kept beside the screenshots.
exec > >(tee "$ART/summary.txt") 2>&1
WORK=$(mktemp -d /tmp/xelto-e2e.XXXXXX)
XVFB_PID=""
WM_PID=""
GAME_PID=""
started=$SECONDS

cleanup() {
  local pid
  for pid in $GAME_PID $WM_PID $XVFB_PID; do kill "$pid" 2>/dev/null || true; done
  for pid in $GAME_PID $WM_PID $XVFB_PID; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

# On standard error, so that it is seen also from inside $(...).
fail() {
  echo "FAIL: $*" >&2
  echo "(screenshots and logs: $ART)" >&2
  exit 1
}

step() { printf '\n== %s (%ds)\n' "$*" $((SECONDS - started)); }

# ---- The X server --------------------------------------------------------------------------------

# -displayfd lets the server pick its number: it passes over every number on which it cannot
# have all its sockets, also one held by a server of another root on this machine (the abstract
# socket is shared), where a fixed number would have its clients reach that other server.
start_xvfb() {
  : >"$WORK/display"
  Xvfb -displayfd 3 -screen 0 "${SCREEN_W}x${SCREEN_H}x24" -nolisten tcp 3>"$WORK/display" \
    >"$ART/xvfb.log" 2>&1 &
  XVFB_PID=$!
  local i
  for i in $(seq 50); do [ -s "$WORK/display" ] && break; sleep 0.1; done
  [ -s "$WORK/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(cat "$WORK/display")"
  for i in $(seq 50); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "Xvfb on $DISPLAY does not answer"
}

# ---- The game ------------------------------------------------------------------------------------

# A game folder of its own: the settings file lies beside the program, so the program is copied too.
make_folder() {
  local dir=$WORK/$1
  mkdir -p "$dir"
  cp "$GAME_DIR/xelto" "$dir/"
  cp -r "$GAME_DIR/bmp" "$GAME_DIR/wav" "$GAME_DIR/data" "$dir/"
  cp "$GAME_DIR"/*.mid "$dir/"
  echo "$dir"
}

# Settings with a comment and a key the game does not know, and the hi score written with leading
# zeros: when the game ends it must rewrite that one line as "his=7" and leave every other byte.
# Arguments: key=value overrides for fullscreen, scale, gamelv, soundfont.
write_ini() {
  local file=$1
  shift
  local fullscreen=off scale=1 gamelv=1 soundfont=""
  local kv
  for kv in "$@"; do
    case $kv in
      fullscreen=*) fullscreen=${kv#*=} ;;
      scale=*) scale=${kv#*=} ;;
      gamelv=*) gamelv=${kv#*=} ;;
      soundfont=*) soundfont=${kv#*=} ;;
    esac
  done
  cat >"$file" <<EOF
; settings of the window test
[disp]
fullscreen=$fullscreen
scale=$scale
[button]
shot=0
dash=1
[env]
60fps=off
60fps2=off
his=007
gamelv=$gamelv
testflg=off
soundfont=$soundfont
player=kept as it is
EOF
}

# start_game DIR NAME [VAR=VALUE...]: runs DIR/xelto (working directory DIR) with SDL on the X
# server and the given environment; waits for its window and gives it the keyboard focus.
start_game() {
  local dir=$1 name=$2
  shift 2
  (cd "$dir" && exec env -u SDL_VIDEODRIVER XELTO_NO_MESSAGEBOX=1 \
     LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$HERE/lsan.supp:print_suppressions=0" "$@" ./xelto \
     >"$ART/$name.stdout" 2>"$ART/$name.stderr") &
  GAME_PID=$!
  WIN=""
  local i
  for i in $(seq 100); do
    WIN=$(xdotool search --name '^タイトル$' 2>/dev/null | tail -n 1 || true)
    [ -n "$WIN" ] && break
    kill -0 "$GAME_PID" 2>/dev/null || { cat "$ART/$name.stderr"; fail "$name: xelto ended before its window showed"; }
    sleep 0.1
  done
  [ -n "$WIN" ] || fail "$name: no window named タイトル within 10 s"
  timeout 5 xdotool windowfocus --sync "$WIN" 2>/dev/null || xdotool windowfocus "$WIN"
}

# wait_end NAME: the game must end by itself within 5 s, with status 0.
wait_end() {
  local name=$1 i status
  for i in $(seq 50); do
    kill -0 "$GAME_PID" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$GAME_PID" 2>/dev/null; then fail "$name: xelto still running 5 s after it was told to end"; fi
  status=0
  wait "$GAME_PID" || status=$?
  GAME_PID=""
  [ "$status" -eq 0 ] || { cat "$ART/$name.stderr"; fail "$name: exit status $status"; }
  echo "$name: ended with status 0"
}

# A key pressed as a hand presses it: held for a few frames (a press and release that both fall
# between two frames is never seen by a game that reads the keyboard's state once a frame).
press() {
  xdotool keydown "$1"
  sleep 0.1
  xdotool keyup "$1"
}

# The audio file's length in bytes now: marks where in the sound a key went down.
audio_mark() { stat -c %s "$1" 2>/dev/null || echo 0; }

# What the window shows now.
grab() { import -window "$WIN" "$ART/$1.png"; }

# Differing pixels between two pictures (ImageMagick's absolute error count).
pixels_differ() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

# wait_shows NAME EXPECTED FACTOR [TIMEOUT]: grabs the window until it equals EXPECTED enlarged by
# FACTOR (each game pixel a square of FACTOR x FACTOR), or the time is up; prints the count.
wait_shows() {
  local name=$1 expected=$2 factor=$3 timeout=${4:-3}
  local big=$WORK/$name.expected.png ae=""
  convert "$expected" -sample "$((factor * 100))%" "$big"
  local deadline=$((SECONDS + timeout))
  while :; do
    grab "$name"
    ae=$(pixels_differ "$ART/$name.png" "$big")
    [ "$ae" = 0 ] && break
    [ $SECONDS -ge $deadline ] && break
    sleep 0.1
  done
  echo "$ae"
}

# expect_shows NAME EXPECTED FACTOR WHAT: as wait_shows, failing unless it matched.
expect_shows() {
  local ae
  ae=$(wait_shows "$1" "$2" "$3")
  echo "$4: $ae pixels differ from xelto-sim"
  [ "$ae" = 0 ] || fail "$4: the window does not show what xelto-sim draws ($ART/$1.png)"
}

# expect_client_size WHAT WxH: the window's client area, and its place: centred on the screen.
expect_client_size() {
  local geo pos w=${2%x*} h=${2#*x}
  geo=$(xdotool getwindowgeometry "$WIN" | sed -n 's/ *Geometry: //p')
  pos=$(xdotool getwindowgeometry "$WIN" | sed -n 's/ *Position: \([0-9]*,[0-9]*\).*/\1/p')
  echo "$1: client area $geo at $pos"
  [ "$geo" = "$2" ] || fail "$1: client area $geo, expected $2"
  [ "$pos" = "$(((SCREEN_W - w) / 2)),$(((SCREEN_H - h) / 2))" ] || fail "$1: the window is not centred"
}

# The settings file after the end: "his" rewritten, nothing else.
expect_hi_score_saved() {
  local ini=$1 name=$2
  cp "$ini" "$ART/$name.Xelto.ini"
  if ! diff -u <(sed 's/^his=007$/his=7/' "$WORK/$name.ini.before") "$ini" >"$ART/$name.ini.diff"; then
    cat "$ART/$name.ini.diff"
    fail "$name: the settings file is not the old one with his=7"
  fi
  echo "$name: settings file has his=7, all else unchanged"
}

# Standard error may hold the lines of SDL's disk audio driver and of the ALSA library; anything
# else (a warning or error of the game) fails.
expect_quiet_stderr() {
  local name=$1 other
  other=$(grep -v -e '^CRITICAL: ' -e '^ALSA lib ' "$ART/$name.stderr" || true)
  [ -z "$other" ] || { echo "$other"; fail "$name: unexpected text on standard error"; }
}

# The pictures the game must show, drawn by xelto-sim with the same settings (in a copy: the
# headless run writes the hi score back too).
sim_shot() {
  local ini=$1 frames=$2 out=$3 input=${4:-}
  local args=(--ini "$WORK/sim.ini" --frames "$frames" --shot "$frames:$out")
  cp "$ini" "$WORK/sim.ini"
  [ -n "$input" ] && args+=(--input "$input")
  (cd "$GAME_DIR" && "$SIM" "${args[@]}") >/dev/null 2>"$WORK/sim.stderr" ||
    { cat "$WORK/sim.stderr"; fail "xelto-sim ${args[*]}"; }
}

# The first frames of a game started on frame 1, by hash of their pixels: a screenshot found
# among them is a frame of play, and its number says how far play has come.
play_frames() {
  local ini=$1 n=$PLAY_FRAMES k
  cp "$ini" "$WORK/sim.ini"
  printf '0 0 1\n' >"$WORK/start.txt"
  local args=(--ini "$WORK/sim.ini" --frames "$n" --input "$WORK/start.txt")
  for k in $(seq 2 "$n"); do args+=(--shot "$k:$WORK/play/$k.png"); done
  mkdir -p "$WORK/play"
  (cd "$GAME_DIR" && "$SIM" "${args[@]}") >/dev/null 2>"$WORK/sim.stderr" ||
    { cat "$WORK/sim.stderr"; fail "xelto-sim for the play frames"; }
  # The signature is ImageMagick's hash of the pixels, whatever the file's encoding.
  (cd "$WORK/play" && identify -format '%# %t\n' $(seq -f '%g.png' 2 "$n")) >"$WORK/play.hashes"
}

# play_frame NAME: grabs the window and prints which frame after the start it shows (or fails).
play_frame() {
  grab "$1"
  local h k
  h=$(identify -format '%#' "$ART/$1.png")
  k=$(awk -v h="$h" '$1 == h { print $2; exit }' "$WORK/play.hashes")
  [ -n "$k" ] || fail "$1: the window shows no frame of the first $PLAY_FRAMES of play ($ART/$1.png)"
  echo "$k"
}

# ==== The runs ===================================================================================

start_xvfb
echo "X server $DISPLAY, ${SCREEN_W}x${SCREEN_H}"

# Reference pictures.
write_ini "$WORK/rank1.ini"
write_ini "$WORK/rank2.ini" gamelv=2
sim_shot "$WORK/rank1.ini" 2 "$ART/sim-title-rank1.png"
sim_shot "$WORK/rank2.ini" 2 "$ART/sim-title-rank2.png"
printf '0 0 0 27\n' >"$WORK/esc.txt"
sim_shot "$WORK/rank1.ini" 3 "$ART/sim-pause.png" "$WORK/esc.txt"
play_frames "$WORK/rank1.ini"

# ---- 1: scale 1, keys, sound, pause, Esc twice ----
step "window at scale 1: title, rank, music, shots, pause, quit"
DIR=$(make_folder main)
write_ini "$DIR/Xelto.ini"
cp "$DIR/Xelto.ini" "$WORK/main.ini.before"
AUDIO=$WORK/main.raw
start_game "$DIR" main SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$AUDIO"
expect_client_size "scale 1" 320x240
expect_shows title1 "$ART/sim-title-rank1.png" 1 "title at rank 1, scale 1"
# The title screen is still, so nothing of it goes to the X server any more; a window laid over
# it and taken away again must leave the whole title showing.
pos=$(xdotool getwindowgeometry "$WIN" | sed -n 's/ *Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
python3 "$HERE/cover.py" $pos 200 150 0.3 || fail "cover.py could not lay a window over the game"
grab title1-covered-then-not
expect_shows title1-uncovered "$ART/sim-title-rank1.png" 1 "title after a window covered it and went"

tick_at=$(audio_mark "$AUDIO")
press Right
expect_shows title2 "$ART/sim-title-rank2.png" 1 "title after Right (rank 2, NOMAL)"
echo "rank name changed: $(pixels_differ "$ART/sim-title-rank1.png" "$ART/sim-title-rank2.png") pixels between the rank 1 and rank 2 titles"

sleep 0.3  # the tick has ended before the game starts
start_at=$(audio_mark "$AUDIO")
xdotool keydown z
sleep 3.5
release_at=$(audio_mark "$AUDIO")
xdotool keyup z
grab play-held

press Escape
expect_shows pause "$ART/sim-pause.png" 1 "pause lines after Esc"
sleep 0.3
grab pause-still
[ "$(pixels_differ "$ART/pause.png" "$ART/pause-still.png")" = 0 ] || fail "the pause screen changed while paused"
press Return  # not Space: that is also the fire button
sleep 0.3
grab resumed-a
sleep 0.3
grab resumed-b
[ "$(pixels_differ "$ART/resumed-a.png" "$ART/sim-pause.png")" != 0 ] || fail "still paused after Return"
moved=$(pixels_differ "$ART/resumed-a.png" "$ART/resumed-b.png")
echo "play again after Return: $moved pixels changed in 0.3 s"
[ "$moved" != 0 ] || fail "the game does not move after leaving the pause"

press Escape
sleep 0.2
press Escape
wait_end main
cp "$AUDIO" "$ART/main-audio.raw"
echo "audio marks (bytes): tick $tick_at, start $start_at, release $release_at"
python3 "$HERE/audio_check.py" "$AUDIO" "$DIR/wav" --tick-at "$tick_at" --start-at "$start_at" \
  --end-at "$release_at" --z held --music on | tee "$ART/main-audio.txt" || fail "sound of the window run"
expect_hi_score_saved "$DIR/Xelto.ini" main
expect_quiet_stderr main

# ---- 2: scale 3, a game started at once, R, closed by the window manager's close request ----
step "window at scale 3: Z at once, R, closed through WM_DELETE_WINDOW"
DIR=$(make_folder scale3)
write_ini "$DIR/Xelto.ini" scale=3
cp "$DIR/Xelto.ini" "$WORK/scale3.ini.before"
AUDIO=$WORK/scale3.raw
start_game "$DIR" scale3 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$AUDIO"
# Z the moment the window shows, while the soundfont is still loading: the music must come
# within a second all the same. Z is held long enough to be seen by the first frame, however
# long the start-up takes, and let go before the ship could fire.
start_at=$(audio_mark "$AUDIO")
xdotool keydown z
sleep 0.5
xdotool keyup z
sleep 1.0
end_at=$(audio_mark "$AUDIO")
grab scale3-play
title_at=$(audio_mark "$AUDIO")
press r
expect_client_size "scale 3" 960x720
expect_shows title3 "$ART/sim-title-rank1.png" 3 "title after R at scale 3 (xelto-sim's picture sampled up 3x)"
convert "$ART/title3.png" -sample 320x240 "$ART/title3-down.png"
ae=$(pixels_differ "$ART/title3-down.png" "$ART/sim-title-rank1.png")
echo "title at scale 3, sampled down to 320x240: $ae pixels differ from xelto-sim"
[ "$ae" = 0 ] || fail "scale 3: the picture sampled down is not xelto-sim's"
sleep 0.3  # a stretch of the title's silence
python3 "$HERE/wm_close.py" "$WIN"
wait_end scale3
cp "$AUDIO" "$ART/scale3-audio.raw"
echo "audio marks (bytes): start $start_at, end $end_at, title $title_at"
python3 "$HERE/audio_check.py" "$AUDIO" "$DIR/wav" --start-at "$start_at" --end-at "$end_at" \
  --z tapped --music on --title-at "$title_at" | tee "$ART/scale3-audio.txt" ||
  fail "sound of a game started at once and left with R"
expect_hi_score_saved "$DIR/Xelto.ini" scale3
expect_quiet_stderr scale3

# ---- 3: full screen, letterboxed at a whole scale ----
step "full screen"
DIR=$(make_folder fullscreen)
write_ini "$DIR/Xelto.ini" fullscreen=on
cp "$DIR/Xelto.ini" "$WORK/fullscreen.ini.before"
# A bare X server ignores full-screen requests: a minimal window manager honours them.
python3 "$HERE/mini_wm.py" "$WORK/wm.ready" >"$ART/mini_wm.log" 2>&1 &
WM_PID=$!
for i in $(seq 50); do [ -e "$WORK/wm.ready" ] && break; sleep 0.1; done
[ -e "$WORK/wm.ready" ] || fail "the window manager did not start"
start_game "$DIR" fullscreen SDL_AUDIODRIVER=dummy
# The expected screen: black, with the title at scale 4 in the middle.
convert -size "${SCREEN_W}x${SCREEN_H}" xc:black \( "$ART/sim-title-rank1.png" -sample 400% \) \
  -geometry +60+20 -composite "$WORK/fullscreen.expected.png"
deadline=$((SECONDS + 5))
while :; do
  import -window root "$ART/fullscreen.png"
  ae=$(pixels_differ "$ART/fullscreen.png" "$WORK/fullscreen.expected.png")
  [ "$ae" = 0 ] || [ $SECONDS -ge $deadline ] && break
  sleep 0.2
done
expect_client_size "full screen" "${SCREEN_W}x${SCREEN_H}"
echo "full screen: $ae pixels differ from the title at scale 4 centred at (60, 20) on black"
[ "$ae" = 0 ] || fail "full screen: not the letterboxed title ($ART/fullscreen.png)"
press Escape
sleep 0.2
press Escape
wait_end fullscreen
kill "$WM_PID" 2>/dev/null || true
wait "$WM_PID" 2>/dev/null || true
WM_PID=""
expect_hi_score_saved "$DIR/Xelto.ini" fullscreen
expect_quiet_stderr fullscreen

# ---- 4: no soundfont: effects, but no music ----
step "no soundfont reachable"
DIR=$(make_folder nosoundfont)
write_ini "$DIR/Xelto.ini" soundfont="$WORK/no-such-font.sf2"
cp "$DIR/Xelto.ini" "$WORK/nosoundfont.ini.before"
AUDIO=$WORK/nosoundfont.raw
start_game "$DIR" nosoundfont SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$AUDIO"
expect_shows nosf-title "$ART/sim-title-rank1.png" 1 "title without a soundfont"
tick_at=$(audio_mark "$AUDIO")
press Left   # rank 1 already: no tick; Right then gives one
press Right
expect_shows nosf-title2 "$ART/sim-title-rank2.png" 1 "rank 2 without a soundfont"
sleep 0.3
start_at=$(audio_mark "$AUDIO")
xdotool keydown z
sleep 0.3
k1=$(play_frame nosf-play-a)
sleep 2.5
release_at=$(audio_mark "$AUDIO")
xdotool keyup z
press Escape
press Escape
wait_end nosoundfont
cp "$AUDIO" "$ART/nosoundfont-audio.raw"
echo "audio marks (bytes): tick $tick_at, start $start_at, release $release_at"
python3 "$HERE/audio_check.py" "$AUDIO" "$DIR/wav" --tick-at "$tick_at" --start-at "$start_at" \
  --end-at "$release_at" --z held --music off | tee "$ART/nosoundfont-audio.txt" ||
  fail "sound without a soundfont"
echo "no soundfont: playing (frame $k1 of play seen)"
expect_hi_score_saved "$DIR/Xelto.ini" nosoundfont
expect_quiet_stderr nosoundfont

# ---- 5: no audio device at all ----
step "no audio device"
DIR=$(make_folder nodevice)
write_ini "$DIR/Xelto.ini"
cp "$DIR/Xelto.ini" "$WORK/nodevice.ini.before"
: >"$WORK/empty-alsa.conf"
# ALSA with an empty configuration knows no device, whatever the machine has.
start_game "$DIR" nodevice SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH="$WORK/empty-alsa.conf"
expect_shows nodev-title "$ART/sim-title-rank1.png" 1 "title without an audio device"
press z
sleep 0.3
k1=$(play_frame nodev-play-a)
sleep 0.5
k2=$(play_frame nodev-play-b)
echo "no audio device: frames $k1 then $k2 of play seen"
[ "$k2" -gt "$k1" ] || fail "no audio device: play does not advance ($k1, $k2)"
press Escape
press Escape
wait_end nodevice
expect_hi_score_saved "$DIR/Xelto.ini" nodevice
expect_quiet_stderr nodevice

step "all passed in $((SECONDS - started)) s"
