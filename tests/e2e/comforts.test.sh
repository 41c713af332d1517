#!/usr/bin/env bash
# The window as a player expects it, played on a private X server (Xvfb) with a small window
# manager: a pause that holds against the keys of the desktop and the loss of focus, Esc held
# down; the options screen over play (the game waits, its replay has no frames of it), the effects
# at level 0, a rebound fire key; Esc closing the options, a binding, the practice menu and the
# replays on the title screen without starting a game; the title's line of keys and the pause's
# panel in the window but not in xelto-sim's pictures nor in F12's; a practice game over back to
# the practice menu, F2 in practice; the theatre's columns; the music's and effects' levels 3 dB
# a step (on SDL's disk driver); auto-fire's replay; the box for a missing settings file; a scale
# too large for the screen, and scale 4 on a 1280-wide screen whose window manager draws a frame.
# (That the box draws the game's Japanese text as the font does is tests/sdl/TextBoxTest.)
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
# Esc pauses, Esc again quits: the run named $1 ends as a player ends it.
quit_game() {
  press Escape
  expect_paused "$1-paused" "$1: Esc"
  press Escape
  wait_end "$1"
}
# The run $1 said one warning line, and it matches $2; $3 names what it warns of. The line may
# come after the window has its place (the game says it once it knows the window's frame).
one_warning() {
  wait_for $WAIT_S grep -q "$2" "$ART/$1.stderr" || { cat "$ART/$1.stderr"; fail "$3: no warning line"; }
  [ "$(grep -c warning "$ART/$1.stderr")" = 1 ] || fail "$3: more than one warning line"
}

start_xvfb
start_wm
echo "X server $DISPLAY, ${SCREEN_W}x${SCREEN_H}, mini_wm"

# ---- 1: the pause holds ----
step "pause: the desktop's keys leave it alone"
DIR=$(make_folder pause)
write_ini "$DIR/Xelto.ini"
start_game "$DIR" pause SDL_AUDIODRIVER=dummy
learn_pause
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
  SHELL_ROWS="224 240" expect_shows "$name-title" "$WORK/sim-title.png" 1 "$name: the title"
  start_at=$(audio_mark "$AUDIO")
  xdotool keydown "$key"
  # 3.5 s of the game's sound with the key held: the ship flies in (1.8 s) and fires.
  wait_audio "$AUDIO" "$start_at" 3.5
  release_at=$(audio_mark "$AUDIO")
  xdotool keyup "$key"
  quit_game "$name"
  python3 "$HERE/audio_check.py" "$AUDIO" "$DIR/wav" --start-at "$start_at" --end-at "$release_at" \
    --z "$z" --music on | tee "$ART/$name-audio.txt" || fail "$why"
}

step "effects at 0: the shots are silent, the music plays on"
held_key_game quiet effects=0 z tapped "effects at 0: a shot was heard"

step "a rebound fire key fires"
held_key_game rebound key_fire=K k held "rebound fire key: no shots"

# ---- 3: the shell's screens and lines ----
# wait_same NAME REF [SECONDS]: grabs the window until it shows REF exactly, or fails.
wait_same() {
  local name=$1 ref=$2 deadline=$((SECONDS + ${3:-10})) ae
  while :; do
    grab "$name"
    ae=$(pixels_differ "$ART/$name.png" "$ref")
    [ "$ae" = 0 ] && return 0
    [ $SECONDS -ge $deadline ] && fail "$name: the window does not show $ref ($ae pixels differ)"
    sleep 0.1
  done
}

# wait_other NAME REF [SECONDS]: grabs the window until it shows something else than REF.
wait_other() {
  local name=$1 ref=$2 deadline=$((SECONDS + ${3:-10}))
  while :; do
    grab "$name"
    [ "$(pixels_differ "$ART/$name.png" "$ref")" != 0 ] && return 0
    [ $SECONDS -ge $deadline ] && fail "$name: the window still shows $ref"
    sleep 0.1
  done
}

# wait_settled NAME [SECONDS]: grabs the window until two pictures 0.2 s apart are the same.
wait_settled() {
  local name=$1 deadline=$((SECONDS + ${2:-10}))
  grab "$name"
  while :; do
    sleep 0.2
    cp "$ART/$name.png" "$WORK/$name.before.png"
    grab "$name"
    [ "$(pixels_differ "$ART/$name.png" "$WORK/$name.before.png")" = 0 ] && return 0
    [ $SECONDS -ge $deadline ] && fail "$name: the picture never comes to rest"
  done
}

# wait_file GLOB [SECONDS]: prints the first file that matches GLOB once there is one.
wait_file() {
  local deadline=$((SECONDS + ${2:-10})) f
  while :; do
    f=$(compgen -G "$1" | head -n 1 || true)
    [ -n "$f" ] && { echo "$f"; return 0; }
    [ $SECONDS -ge $deadline ] && fail "no file $1"
    sleep 0.1
  done
}

# Game rows [A, B) of a grab at scale 1, as raw RGB bytes (a hash tells pictures apart).
rows_of() { convert "$1" -crop "320x$(($3 - $2))+0+$2" +repage -depth 8 rgb:- | md5sum | cut -d' ' -f1; }
# The pixels of game rows [A, B) brighter than black.
lit_in_rows() {
  convert "$1" -crop "320x$(($3 - $2))+0+$2" +repage -depth 8 rgb:- |
    python3 -c 'import sys; d=sys.stdin.buffer.read(); print(sum(1 for i in range(0, len(d), 3) if d[i] + d[i+1] + d[i+2] > 60))'
}

# esc_closes NAME KEY...: on the title screen, the first KEY opens a screen and the others go to
# it; Esc held (as a hand holds it, its auto-repeat included) closes it, and the title screen
# stays: no game starts, 2 s later too.
esc_closes() {
  local name=$1
  shift
  xdotool key "$1"
  wait_other "$name-open" "$ART/title.png"
  shift
  for k in "$@"; do xdotool key "$k"; done
  xdotool keydown Escape
  sleep 0.6
  xdotool keyup Escape
  wait_same "$name-closed" "$ART/title.png"
  sleep 2
  grab "$name-2s"
  [ "$(pixels_differ "$ART/$name-2s.png" "$ART/title.png")" = 0 ] ||
    fail "$name: 2 s after Esc closed the screen the title screen is gone ($ART/$name-2s.png)"
  echo "$name: Esc closed it; still the title screen 2 s later"
}

step "Esc closing a screen on the title screen starts no game"
write_ini "$WORK/title.ini"
sim_shot "$WORK/title.ini" 2 "$ART/sim-title.png"
printf '0 0 0 27\n' >"$WORK/esc.txt"
sim_shot "$WORK/title.ini" 3 "$ART/sim-pause.png" "$WORK/esc.txt"
DIR=$(make_folder screens)
write_ini "$DIR/Xelto.ini"
start_game "$DIR" screens SDL_AUDIODRIVER=dummy
SHELL_ROWS="224 240"
expect_shows title-above "$ART/sim-title.png" 1 "the title screen above its line of keys"
SHELL_ROWS=""
grab title
esc_closes options F1
# The up key's binding waits for a key; Esc gives it up, and a second Esc closes the screen.
esc_closes rebind F1 Down Down Down Down Down Return Escape
esc_closes practice-menu F2
esc_closes replays F3

step "the title's line of keys: in the window, not in xelto-sim's picture nor in the screenshot"
[ "$(rows_of "$ART/title.png" 0 224)" = "$(rows_of "$ART/sim-title.png" 0 224)" ] ||
  fail "the window's title differs from xelto-sim's above the line of keys"
lit=$(lit_in_rows "$ART/title.png" 224 240)
echo "the line of keys: $lit lit pixels in rows 224..239; xelto-sim's: $(lit_in_rows "$ART/sim-title.png" 224 240)"
[ "$lit" -gt 200 ] || fail "no line of keys on the title screen ($ART/title.png)"
[ "$(lit_in_rows "$ART/sim-title.png" 224 240)" = 0 ] || fail "xelto-sim's title has the line of keys"
xdotool key F12
shot=$(wait_file "$DIR/screenshots/*.png")
wait_other saved-shot "$ART/title.png" 5
ae=$(pixels_differ "$shot" "$ART/sim-title.png")
echo "F12: $(basename "$shot"), $ae pixels differ from xelto-sim's title; the window said so"
[ "$ae" = 0 ] || fail "the screenshot is not the game's own picture ($shot)"
wait_same saved-shot-gone "$ART/title.png" 5

quit_game screens
[ -z "$(compgen -G "$DIR/replays/*.xrp" || true)" ] ||
  fail "a game was recorded although none was played: $(ls "$DIR/replays")"
echo "screens: no game recorded"
expect_quiet_stderr screens

step "the pause: its panel over the dimmed picture, in the window only"
DIR=$(make_folder pause-panel)
write_ini "$DIR/Xelto.ini"
start_game "$DIR" pause-panel SDL_AUDIODRIVER=dummy
wait_same title-again "$ART/title.png"
press z
wait_other play "$ART/title.png"
sleep 1
press Escape
wait_settled pause
lit=$(lit_in_rows "$ART/pause.png" 0 60)
echo "pause: $lit lit pixels of the dimmed playfield above the panel"
[ "$lit" -gt 1000 ] || fail "the pause does not show the dimmed picture of play ($ART/pause.png)"
[ "$(pixels_differ "$ART/pause.png" "$ART/sim-pause.png")" != 0 ] || fail "no panel over the pause"
rm -f "$DIR"/screenshots/*.png
xdotool key F12
shot=$(wait_file "$DIR/screenshots/*.png")
ae=$(pixels_differ "$shot" "$ART/sim-pause.png")
echo "F12 in the pause: $ae pixels differ from xelto-sim's pause picture (the game's own lines)"
[ "$ae" = 0 ] || fail "the screenshot of the pause is not the game's own picture ($shot)"
wait_same pause-after-shot "$ART/pause.png" 5
press Return
wait_other resumed "$ART/pause.png"
quit_game pause-panel
expect_quiet_stderr pause-panel

step "practice: a game over goes back to the practice menu, the same choice on START PRACTICE"
DIR=$(make_folder practice-over)
write_ini "$DIR/Xelto.ini"
# An older game of the player's for the theatre's list below: the committed rank-3 clear.
mkdir -p "$DIR/replays"
cp "$DIR/data/demo.xrp" "$DIR/replays/20200101-000000-103900.xrp"
start_game "$DIR" practice-over SDL_AUDIODRIVER=dummy
wait_same title-practice "$ART/title.png"
xdotool key F2
wait_other practice-menu "$ART/title.png"
# The boss (round from the first start point), rank 99 (round from 1), one ship; down past the
# weapon and the ghost to START.
xdotool key Left Down Left Down Left Left Down Down Down Down Down
wait_settled practice-ready
# The menu's panel, whatever the picture dimmed around it.
panel() { convert "$1" -crop 272x176+24+40 +repage -depth 8 rgb:- | md5sum | cut -d' ' -f1; }
ready=$(panel "$ART/practice-ready.png")
press Return
wait_other practice-play "$ART/practice-ready.png"
# F2 starts the same point again: the first game's replay is kept.
sleep 1
xdotool key F2
first=$(wait_file "$DIR/replays/practice-*.xrp")
echo "F2 in practice: the first game kept as $(basename "$first"), the same start again"
# The one ship is lost at the boss at rank 99; the game-over banner runs 10 s.
deadline=$((SECONDS + 90))
while [ "$(panel "$ART/practice-back.png" 2>/dev/null)" != "$ready" ]; do
  [ $SECONDS -ge $deadline ] && fail "no practice menu after the practice game's end ($ART/practice-back.png)"
  sleep 0.5
  grab practice-back
done
echo "practice: after its game over the practice menu is back, on START PRACTICE with the same choice"
[ "$(compgen -G "$DIR/replays/practice-*.xrp" | wc -l)" = 2 ] || fail "not two practice replays"
grep -h '^practice ' "$DIR"/replays/practice-*.xrp | sort -u | tee "$WORK/practice-headers"
[ "$(wc -l <"$WORK/practice-headers")" = 1 ] || fail "the retry was not the same start"
xdotool keydown Escape
sleep 0.6
xdotool keyup Escape
wait_same title-after-practice "$ART/title.png"

step "the theatre's list: a 103,900 clear and a practice game in the same columns"
xdotool key F3
wait_for $WAIT_S list_read theatre-list "$ART/title.png" || fail "F3 did not show the list of replays"
wait_settled theatre-list
# The rows' cells with ink, by pixel columns: a row is 36 cells from cell 3, the rows 10 pixels
# apart from y = 56: the two practice games, the most recent first, then the clear.
python3 - "$ART/theatre-list.png" <<'PY' || fail "the theatre's rows are out of their columns ($ART/theatre-list.png)"
import subprocess, sys
raw = subprocess.run(["convert", sys.argv[1], "-depth", "8", "rgb:-"], capture_output=True,
                     check=True).stdout
def lit(cell, y0):
    return any(sum(raw[3 * (y * 320 + x):3 * (y * 320 + x) + 3]) > 150
               for y in range(y0, y0 + 7) for x in range(8 * cell, 8 * cell + 7))
rows = ["".join("#" if lit(c, y0) else "." for c in range(40)) for y0 in (56, 76)]
print("theatre rows by cell:\n  " + "\n  ".join(rows))
practice, clear = rows
# Cell 3: the practice mark; cells 18..23: the six digits of 103900, 23 the last digit of both
# scores; 25..27: R and the rank (99 for the practice game, 3 for the clear); 29..32 the length;
# 34..38 CLEAR.
ok = practice[3] == "#" and clear[3] == "."
ok &= clear[18:24] == "######" and clear[17] == "." and practice[23] == "#"
ok &= practice[24] == "." and clear[24] == "."
ok &= all(r[25:27] == "##" for r in rows) and practice[27] == "#" and clear[27] == "."
ok &= clear[29:33] == "####" and practice[29:33] == "####"
ok &= clear[34:39] == "#####" and practice[34:39] == "....."
sys.exit(0 if ok else 1)
PY
echo "theatre: the practice row and the 103,900 clear keep their columns"
xdotool keydown Escape
sleep 0.6
xdotool keyup Escape
wait_same title-after-theatre "$ART/title.png"
sleep 2
grab title-after-theatre-2s
[ "$(pixels_differ "$ART/title-after-theatre-2s.png" "$ART/title.png")" = 0 ] ||
  fail "Esc from the theatre's list started a game"
quit_game practice-over
[ -z "$(compgen -G "$DIR/replays/2*.xrp" | grep -v 20200101 || true)" ] ||
  fail "a game of the player's was recorded: $(ls "$DIR/replays")"
expect_quiet_stderr practice-over

# ---- 4: the levels of the music and the effects ----
# wait_audio FILE MARK SECONDS: until the recording has SECONDS of sound past MARK (32 kHz stereo).
wait_audio() {
  local deadline=$((SECONDS + 10))
  while [ "$(audio_mark "$1")" -lt $(($2 + $3 * 128000 / 10)) ]; do
    [ $SECONDS -ge $deadline ] && fail "the recording $1 does not grow"
    sleep 0.05
  done
}

step "the effects' levels: each step 3 dB below the one above, 0 silent"
DIR=$(make_folder effects-levels)
write_ini "$DIR/Xelto.ini"
AUDIO=$WORK/effects-levels.raw
start_game "$DIR" effects-levels SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$AUDIO"
wait_same title-levels "$ART/title.png"
xdotool key F1 Down
wait_settled levels-options
# Down to 0, then up to 10: each step plays the shot at the new level.
marks=()
for level in 9 8 7 6 5 4 3 2 1 0; do
  mark=$(audio_mark "$AUDIO")
  xdotool key Left
  wait_audio "$AUDIO" "$mark" 4
  [ "$level" = 0 ] && marks+=("0:$mark")
done
for level in 1 2 3 4 5 6 7 8 9 10; do
  mark=$(audio_mark "$AUDIO")
  xdotool key Right
  wait_audio "$AUDIO" "$mark" 4
  marks+=("$level:$mark")
done
xdotool key Escape
quit_game effects-levels
python3 "$HERE/levels_check.py" effects "$AUDIO" "${marks[@]}" | tee "$ART/effects-levels.txt" ||
  fail "the effects' levels are not 3 dB apart"

step "the music's levels: the same curve"
runs=()
for level in 10 8 5 2; do
  DIR=$(make_folder "music-$level")
  write_ini "$DIR/Xelto.ini"
  printf '[options]\nmusic=%s\neffects=0\n' "$level" >>"$DIR/Xelto.ini"
  AUDIO=$WORK/music-$level.raw
  start_game "$DIR" "music-$level" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$AUDIO"
  wait_same "title-music-$level" "$ART/title.png"
  mark=$(audio_mark "$AUDIO")
  press z
  wait_audio "$AUDIO" "$mark" 35
  quit_game "music-$level"
  runs+=("$level:$AUDIO")
done
python3 "$HERE/levels_check.py" music "${runs[@]}" | tee "$ART/music-levels.txt" ||
  fail "the music's levels are not 3 dB apart"

step "auto-fire: fire held fires at once again after each volley, and the replay holds it"
DIR=$(make_folder autofire)
write_ini "$DIR/Xelto.ini"
printf '[options]\nautofire=on\n' >>"$DIR/Xelto.ini"
cp "$DIR/Xelto.ini" "$WORK/autofire.ini"
start_game "$DIR" autofire SDL_AUDIODRIVER=dummy
wait_same title-autofire "$ART/title.png"
xdotool keydown z
sleep 3.5
xdotool keyup z
quit_game autofire
replay=$(wait_file "$DIR/replays/*.xrp")
# Fire held throughout, let go only for the single frames after volleys (the ship flies in for
# its first 110 frames; then the shot meter lets it fire every few frames), never two in a row.
python3 - "$replay" <<'PY' || fail "the replay does not hold auto-fire's presses ($replay)"
import sys
lines = open(sys.argv[1]).read().split("\ninput\n", 1)[1].splitlines()
# Input lines ("X Y BUTTONS [keys]"), runs of the line above ("* N") and state hashes ("H ...").
fire = []
for f in (l.split() for l in lines):
    if len(f) == 2 and f[0] == "*":
        fire += fire[-1:] * int(f[1])
    elif len(f) >= 3 and f[0].lstrip("-").isdigit():
        fire.append(int(f[2]) & 1)
held = fire[:150]
gaps = sum(1 for a, b in zip(held, held[1:]) if a and not b)
double = any(not a and not b for a, b in zip(held[1:], held[2:]))
print(f"auto-fire: {gaps} frames let go in the first 150 frames of fire held, two in a row: {double}")
sys.exit(0 if gaps >= 4 and not double else 1)
PY
(cd "$GAME_DIR" && "$SIM" --ini "$WORK/autofire.ini" --replay "$replay") >/dev/null 2>"$WORK/sim.stderr" ||
  { cat "$WORK/sim.stderr"; fail "the auto-fire game's replay does not play back in step"; }
echo "auto-fire: the replay plays back in step in xelto-sim"

# ---- 5: an error a player can read ----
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

# ---- 6: a scale too large for the screen ----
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
one_warning scale8 "scale 8 does not fit the screen's usable 1280 x 1024; using 4" "scale 8"
quit_game scale8

# geometry: the window's client area "X Y W H" and its frame "L R T B" (_NET_FRAME_EXTENTS).
geometry() {
  local pos geo
  pos=$(xdotool getwindowgeometry "$WIN" | sed -n 's/ *Position: \(-*[0-9]*\),\(-*[0-9]*\).*/\1 \2/p')
  geo=$(xdotool getwindowgeometry "$WIN" | sed -n 's/ *Geometry: \([0-9]*\)x\([0-9]*\)/\1 \2/p')
  echo "$pos $geo $(xprop -id "$WIN" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
}

# wait_window WHAT X Y W H FRAME: until the window's client area is W x H at (X, Y) with a frame
# FRAME pixels wide on each side, the frame and all on the screen.
wait_window() {
  local what=$1 want="$2 $3 $4 $5 $6 $6 $6 $6" deadline=$((SECONDS + WAIT_S)) now
  while now=$(geometry); [ "$now" != "$want" ]; do
    [ $SECONDS -ge $deadline ] && fail "$what: the window is at (x y w h, frame) $now, not $want"
    sleep 0.1
  done
  [ "$2" -ge "$6" ] && [ "$3" -ge "$6" ] && [ $(($2 + $4 + $6)) -le "$SCREEN_W" ] &&
    [ $(($3 + $5 + $6)) -le "$SCREEN_H" ] || fail "$what: the window reaches past the screen: $now"
  echo "$what: $4 x $5 at ($2, $3), frame $6, all on the screen"
}

step "scale 4 on a 1280 x 1024 screen with a window frame: offered, without the frame at (0, 0)"
kill "$WM_PID" 2>/dev/null || true
wait "$WM_PID" 2>/dev/null || true
rm -f "$WORK/wm.ready"
python3 "$HERE/mini_wm.py" "$WORK/wm.ready" --frame 1 >"$ART/mini_wm-frame.log" 2>&1 &
WM_PID=$!
wait_for $WAIT_S test -e "$WORK/wm.ready" || fail "the window manager with a frame did not start"
DIR=$(make_folder framed)
write_ini "$DIR/Xelto.ini" scale=3
start_game "$DIR" framed SDL_AUDIODRIVER=dummy
wait_window "scale 3, framed" 160 152 960 720 1
xdotool key F1 Down Down Right
wait_window "scale 4 from the options" 0 0 1280 960 0
wait_settled framed-options4
xdotool key Left
wait_window "scale 3 again" 160 152 960 720 1
xdotool key Escape
quit_game framed
expect_quiet_stderr framed
# Without a scale: the largest that fits, 4, goes without its frame, with one line saying so.
DIR=$(make_folder framed4)
write_ini "$DIR/Xelto.ini" scale=
start_game "$DIR" framed4 SDL_AUDIODRIVER=dummy
wait_window "scale 4 at the start" 0 0 1280 960 0
one_warning framed4 "using 4 without the window's frame, at (0, 0)" "scale 4 without its frame"
quit_game framed4

step "all passed in $((SECONDS - started)) s"
