#!/usr/bin/env bash
# The window as a player expects it, played on a private X server (Xvfb) with a small window
# manager: a pause that holds against the keys of the desktop and the loss of focus, Esc held
# down; the options screen over play (the game waits, its replay has no frames of it), the effects
# at level 0, a rebound fire key; the box for a missing settings file; a scale too large for the
# screen. (That the box draws the game's Japanese text as the font does is tests/sdl/TextBoxTest.)
# Screenshots and logs stay in the build folder (e2e-artifacts/comforts/).
#
# Usage: comforts.test.sh GAME_DIR SOURCE_DIR
set -euo pipefail

GAME_DIR=$(cd "$1" && pwd)
HERE=$(cd "$2" && pwd)/tests/e2e
ART=$(dirname "$GAME_DIR")/e2e-artifacts/comforts
SIM=$GAME_DIR/xelto-sim
SCREEN_W=1400
SCREEN_H=1000
PLAY_FRAMES=240

source "$HERE/window_lib.sh"

# still NAME SECONDS: the window shows the same picture SECONDS later (it was grabbed as NAME).
still() {
  local name=$1 seconds=$2 ae
  sleep "$seconds"
  grab "$name-later"
  ae=$(pixels_differ "$ART/$name.png" "$ART/$name-later.png")
  echo "$name: $ae pixels changed in $seconds s"
  [ "$ae" = 0 ] || fail "$name: the picture moved ($ART/$name.png, $ART/$name-later.png)"
}

# key_changes NAME KEY...: the keys typed (keys the game takes as presses), and the window's
# picture (grabbed as NAME) changed from what it showed before.
key_changes() {
  local name=$1
  shift
  grab "$name-before"
  xdotool key "$@"
  wait_changes "$name" "$ART/$name-before.png" "$name: $*"
}

# windowed WHAT: the window is back at its size (320 x 240) after full screen.
windowed() {
  wait_for $WAIT_S client_is 320x240 || fail "$1: the window did not come back from full screen"
}
client_is() { [ "$(xdotool getwindowgeometry "$WIN" | sed -n 's/ *Geometry: //p')" = "$1" ]; }

shows_no_play() { ! shows_play "$1"; }

running() { kill -0 "$GAME_PID" 2>/dev/null || fail "$1: xelto has ended"; }

start_xvfb
start_wm
echo "X server $DISPLAY, ${SCREEN_W}x${SCREEN_H}, mini_wm"

# ---- 1: the pause holds ----
step "pause: the desktop's keys leave it alone"
DIR=$(make_folder pause)
write_ini "$DIR/Xelto.ini"
start_game "$DIR" pause SDL_AUDIODRIVER=dummy
hold_until_changes start z
wait_moving play
press Escape
expect_paused paused "Esc in play"
for keys in alt+Tab Alt_L Shift_L Control_L Super_L super+a Alt_R shift+alt+Tab; do
  xdotool key "$keys"
  sleep 0.2
  grab "paused-$keys"
  ae=$(pixels_differ "$ART/paused.png" "$ART/paused-$keys.png")
  [ "$ae" = 0 ] || fail "$keys resumed the pause ($ART/paused-$keys.png)"
  still "paused-$keys" 1
done
# Alt+Enter goes to full screen, still paused: the letterboxed picture (scale 4 at 60, 20) is the
# pause's, and it stays.
xdotool key alt+Return
# The screen, its letterbox at scale 4 (at 60, 20) sampled down: the pause's picture, once the
# window has gone to full screen.
fullscreen_paused() {
  import -window root "$ART/paused-fullscreen.png"
  convert "$ART/paused-fullscreen.png" -crop 1280x960+60+20 +repage -sample 320x240 \
    "$WORK/paused-fullscreen-down.png"
  ae=$(pixels_differ "$ART/paused.png" "$WORK/paused-fullscreen-down.png")
  [ "$ae" = 0 ] && client_is "${SCREEN_W}x${SCREEN_H}"
}
wait_for $WAIT_S fullscreen_paused || true
echo "Alt+Enter: full screen shows the pause with $ae pixels changed"
[ "$ae" = 0 ] || fail "Alt+Enter: the full screen is not the pause ($ART/paused-fullscreen.png)"
sleep 1
import -window root "$ART/paused-fullscreen-later.png"
ae=$(pixels_differ "$ART/paused-fullscreen.png" "$ART/paused-fullscreen-later.png")
[ "$ae" = 0 ] || fail "Alt+Enter: the pause did not hold in full screen"
xdotool key alt+Return
windowed "Alt+Enter again"
running "Alt+Enter"

step "focus lost in play: the game pauses"
press Return
wait_moving resumed
# A window of another program takes the focus (away from the game's window, which it leaves
# uncovered) and goes again: the game waits in its pause screen until a key in its window.
python3 "$HERE/cover.py" --focus 0 0 200 150 1.5 || fail "cover.py could not take the focus"
expect_paused unfocused "focus lost"
still unfocused 1
focus_game
still unfocused 0.5
press Return
wait_moving refocused

step "Esc held for 2 s: one pause, the game still running"
xdotool keydown Escape
sleep 2
xdotool keyup Escape
running "Esc held"
expect_paused esc-held "Esc held"
still esc-held 1
press Escape
wait_end pause
expect_quiet_stderr pause

# ---- 2: the options screen over play ----
step "options screen: the game waits behind it, and its replay has no frames of it"
write_ini "$WORK/rank1.ini"
play_frames "$WORK/rank1.ini"
DIR=$(make_folder options)
write_ini "$DIR/Xelto.ini"
cp "$DIR/Xelto.ini" "$WORK/options.ini.before"
start_game "$DIR" options SDL_AUDIODRIVER=dummy
now_ms() { echo $(($(date +%s%N) / 1000000)); }
hold_until_changes options-start z
play_began=$(now_ms)
k1=$(first_play_frame before-options)
opened=$(now_ms)
xdotool key F1
# The screen is open when the window shows no frame of play.
wait_for $WAIT_S shows_no_play options-open || fail "options: F1 did not open the screen"
still options-open 2
# Up twice from the first item goes round to the page of the controls; Esc closes the page, then
# the screen.
key_changes options-up Up
key_changes options-up2 Up
key_changes controls-page Return
key_changes options-again Escape
ae=$(pixels_differ "$ART/options-open.png" "$ART/options-again.png")
[ "$ae" != 0 ] || fail "options: the cursor did not move"
xdotool key Escape
closed=$(now_ms)
k2=$(first_play_frame after-options)
echo "options: frame $k1 of play before, frame $k2 after the screen was open for 2 s and more"
[ "$k2" -gt "$k1" ] && [ "$k2" -lt $((k1 + 90)) ] ||
  fail "options: play did not go on from the frame it left ($k1, then $k2)"
wait_moving options-after
press Escape
expect_paused options-paused "Esc after the options screen"
press Escape
ended=$(now_ms)
wait_end options
replay=$(ls "$DIR"/replays/*.xrp)
frames=$(sed -n 's/^frames //p' "$replay")
# At 60 frames a second at most, and a second more for the keys' way to the game: a game that
# went on behind the screen would have a frame for each of its 2 s and more.
most=$(((ended - play_began - (closed - opened)) * 60 / 1000 + 60))
echo "options: the replay has $frames frames for $((ended - play_began)) ms of play with the screen open $((closed - opened)) ms (at most $most)"
[ "$frames" -le "$most" ] || fail "options: the replay holds the frames of the options screen"
cmp -s "$DIR/Xelto.ini" <(sed 's/^his=007$/his=7/' "$WORK/options.ini.before") ||
  fail "options: the settings file changed although nothing was chosen"
cp "$WORK/options.ini.before" "$WORK/sim.ini"
(cd "$GAME_DIR" && "$SIM" --ini "$WORK/sim.ini" --replay "$replay") >/dev/null 2>"$WORK/sim.stderr" ||
  { cat "$WORK/sim.stderr"; fail "options: the replay does not play back in step"; }
echo "options: the replay plays back in step in xelto-sim"

# held_key_game NAME OPTION KEY Z WHY: a game with OPTION in the settings' [options], KEY held for
# 3.5 s of play, its sound checked as audio_check's --z Z has it (held: volleys; tapped: none).
held_key_game() {
  local name=$1 option=$2 key=$3 z=$4 why=$5 start_at release_at
  DIR=$(make_folder "$name")
  write_ini "$DIR/Xelto.ini"
  printf '[options]\n%s\n' "$option" >>"$DIR/Xelto.ini"
  AUDIO=$WORK/$name.raw
  start_game "$DIR" "$name" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$AUDIO"
  write_ini "$WORK/rank1.ini"
  sim_shot "$WORK/rank1.ini" 2 "$WORK/sim-title.png"
  expect_shows "$name-title" "$WORK/sim-title.png" 1 "$name: the title"
  start_at=$(audio_mark "$AUDIO")
  xdotool keydown "$key"
  # 3.5 s of the game's sound with the key held: the ship flies in (1.8 s) and fires.
  wait_audio "$AUDIO" "$start_at" 3.5
  release_at=$(audio_mark "$AUDIO")
  xdotool keyup "$key"
  press Escape
  expect_paused "$name-paused" "$name: Esc"
  press Escape
  wait_end "$name"
  python3 "$HERE/audio_check.py" "$AUDIO" "$DIR/wav" --start-at "$start_at" --end-at "$release_at" \
    --z "$z" --music on | tee "$ART/$name-audio.txt" || fail "$why"
}

step "effects at 0: the shots are silent, the music plays on"
held_key_game quiet effects=0 z tapped "effects at 0: a shot was heard"

step "a rebound fire key fires"
held_key_game rebound key_fire=K k held "rebound fire key: no shots"

# ---- 3: an error a player can read ----
step "the settings file missing: a box with the game's text, legible, and where in English"
DIR=$(make_folder nosettings)
rm -f "$DIR/data/Xelto.ini"
mkdir -p "$WORK/nosettings-home"
(cd "$DIR" && exec env -u SDL_VIDEODRIVER XDG_CONFIG_HOME="$WORK/nosettings-home/config" \
   XDG_DATA_HOME="$WORK/nosettings-home/data" SDL_AUDIODRIVER=dummy ./xelto \
   >"$ART/nosettings.stdout" 2>"$ART/nosettings.stderr") &
GAME_PID=$!
BOX=""
# The game's window and the box both bear the game's caption; the box is the smaller.
box_shows() {
  BOX=$(xwininfo -root -tree | awk '/"タイトル"/ && $0 !~ /320x240|640x480|960x720|1280x960/ { print $1; exit }')
  [ -n "$BOX" ] && return 0
  kill -0 "$GAME_PID" 2>/dev/null || { cat "$ART/nosettings.stderr"; fail "no settings: xelto ended without a box"; }
  return 1
}
wait_for $WAIT_S box_shows || fail "no settings: no box within $WAIT_S s"
# Once the box has drawn itself: its picture is not all one colour.
box_drawn() {
  import -window "$BOX" "$ART/error-box.png" 2>/dev/null &&
    [ "$(convert "$ART/error-box.png" -format '%k' info:)" -gt 1 ]
}
wait_for $WAIT_S box_drawn || true
echo "no settings: box $(identify -format '%wx%h' "$ART/error-box.png"), $ART/error-box.png"
grep -qF "'' は整数ではありません" "$ART/nosettings.stderr" || fail "no settings: not the game's text"
grep -qF "$DIR/data/Xelto.ini [button] shot: '' is not a whole number" "$ART/nosettings.stderr" ||
  fail "no settings: the English line does not name the file and key"
timeout 5 xdotool windowfocus --sync "$BOX" 2>/dev/null || xdotool windowfocus "$BOX"
xdotool key Return
wait_for $WAIT_S game_gone || fail "no settings: the box is still there $WAIT_S s after Enter"
status=0
wait "$GAME_PID" || status=$?
GAME_PID=""
[ "$status" = 1 ] || fail "no settings: exit status $status after the box, not 1"
echo "no settings: Enter closed the box, status 1"

# ---- 4: a scale too large for the screen ----
step "scale=8 on a 1280 x 1024 screen"
kill "$WM_PID" "$XVFB_PID" 2>/dev/null || true
wait "$WM_PID" "$XVFB_PID" 2>/dev/null || true
SCREEN_W=1280
SCREEN_H=1024
start_xvfb
start_wm
DIR=$(make_folder scale8)
write_ini "$DIR/Xelto.ini" scale=8
start_game "$DIR" scale8 SDL_AUDIODRIVER=dummy
expect_client_size "scale 8 lowered" 1280x960
grep -q "scale 8 does not fit the screen's usable 1280 x 1024; using 4" "$ART/scale8.stderr" ||
  { cat "$ART/scale8.stderr"; fail "scale 8: no warning line"; }
[ "$(grep -c warning "$ART/scale8.stderr")" = 1 ] || fail "scale 8: more than one warning line"
press Escape
sleep 0.2
press Escape
wait_end scale8

step "all passed in $((SECONDS - started)) s"
