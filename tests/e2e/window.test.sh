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

# The X server, the game folders and the helpers the runs use.
source "$HERE/window_lib.sh"
# The shell writes the title screen's line of keys over its bottom rows (comforts.test.sh checks
# it): the title is compared above them.
SHELL_ROWS="224 240"

# The rank tick (wav/hit01.wav) heard to its end past MARK, the audio file's length when the
# title showed the new rank: the tick began at the mixer's next buffer, and the game's start must
# not sound over it.
tick_heard() {
  wait_audio "$AUDIO" "$1" 0.3
}

# start_seen NAME: whether the window (grabbed as NAME, at any scale) shows a frame of
# play: Z was seen and the game has begun.
start_seen() {
  grab "$1"
  convert "$ART/$1.png" -sample 320x240 "$WORK/$1-1x.png"
  [ -n "$(frame_of "$WORK/$1-1x.png")" ]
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
learn_pause
# The title screen is still, so nothing of it goes to the X server any more; a window laid over
# it and taken away again must leave the whole title showing.
pos=$(xdotool getwindowgeometry "$WIN" | sed -n 's/ *Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
python3 "$HERE/cover.py" $pos 200 150 0.3 || fail "cover.py could not lay a window over the game"
grab title1-covered-then-not
expect_shows title1-uncovered "$ART/sim-title-rank1.png" 1 "title after a window covered it and went"

tick_at=$(audio_mark "$AUDIO")
hold_until_changes title2-press Right
expect_shows title2 "$ART/sim-title-rank2.png" 1 "title after Right (rank 2, NOMAL)"
echo "rank name changed: $(pixels_differ "$ART/sim-title-rank1.png" "$ART/sim-title-rank2.png") pixels between the rank 1 and rank 2 titles"

tick_heard "$(audio_mark "$AUDIO")"
start_at=$(audio_mark "$AUDIO")
xdotool keydown z
wait_audio "$AUDIO" "$start_at" 3.5
release_at=$(audio_mark "$AUDIO")
xdotool keyup z
grab play-held
# A second of play after the release: no volley may come in it.
wait_audio "$AUDIO" "$release_at" 1

# The pause: the shell shows its panel over the dimmed picture of play (comforts.test.sh), not
# the game's own pause lines.
press Escape
expect_paused pause "Esc"
sleep 0.3
grab pause-still
[ "$(pixels_differ "$ART/pause.png" "$ART/pause-still.png")" = 0 ] || fail "the pause screen changed while paused"
press Return  # not Space: that is also the fire button
wait_changes resumed "$ART/pause.png" "still paused after Return"
wait_moving resumed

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
wait_for $WAIT_S start_seen scale3-started || { xdotool keyup z; fail "scale 3: Z did not start a game"; }
xdotool keyup z
# The music within a second of the start, and a second of it to measure.
wait_audio "$AUDIO" "$start_at" 2.2
end_at=$(audio_mark "$AUDIO")
grab scale3-play
press r
expect_client_size "scale 3" 960x720
expect_shows title3 "$ART/sim-title-rank1.png" 3 "title after R at scale 3 (xelto-sim's picture sampled up 3x)"
title_at=$(audio_mark "$AUDIO")
convert "$ART/title3.png" -sample 320x240 "$ART/title3-down.png"
shell_rows_out "$ART/title3-down.png" "$WORK/title3-down.out.png" 1
shell_rows_out "$ART/sim-title-rank1.png" "$WORK/sim-title-rank1.out.png" 1
ae=$(pixels_differ "$WORK/title3-down.out.png" "$WORK/sim-title-rank1.out.png")
echo "title at scale 3, sampled down to 320x240: $ae pixels differ from xelto-sim"
[ "$ae" = 0 ] || fail "scale 3: the picture sampled down is not xelto-sim's"
wait_audio "$AUDIO" "$title_at" 0.5  # a stretch of the title's silence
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
start_wm
start_game "$DIR" fullscreen SDL_AUDIODRIVER=dummy
# The expected screen: black, with the title at scale 4 in the middle (its shell rows black).
shell_rows_out "$ART/sim-title-rank1.png" "$WORK/sim-title-rank1.out.png" 1
convert -size "${SCREEN_W}x${SCREEN_H}" xc:black \( "$WORK/sim-title-rank1.out.png" -sample 400% \) \
  -geometry +60+20 -composite "$WORK/fullscreen.expected.png"
deadline=$((SECONDS + WAIT_S))
while :; do
  import -window root "$ART/fullscreen.png"
  convert "$ART/fullscreen.png" -fill black -draw "rectangle 60,$((20 + 224 * 4)) 1339,979" \
    "$WORK/fullscreen.seen.png"
  ae=$(pixels_differ "$WORK/fullscreen.seen.png" "$WORK/fullscreen.expected.png")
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
hold_until_changes nosf-title2-press Right
expect_shows nosf-title2 "$ART/sim-title-rank2.png" 1 "rank 2 without a soundfont"
tick_heard "$(audio_mark "$AUDIO")"
start_at=$(audio_mark "$AUDIO")
xdotool keydown z
k1=$(first_play_frame nosf-play-a)
wait_audio "$AUDIO" "$start_at" 3
release_at=$(audio_mark "$AUDIO")
xdotool keyup z
wait_audio "$AUDIO" "$release_at" 1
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
hold_until_changes nodev-start z
k1=$(first_play_frame nodev-play-a)
# later_frame NAME: the window shows a frame of play later than k1 (its number in k2).
later_frame() {
  grab "$1"
  k2=$(frame_of "$ART/$1.png")
  [ -n "$k2" ] && [ "$k2" -gt "$k1" ]
}
wait_for $WAIT_S later_frame nodev-play-b || fail "no audio device: play does not advance (frame $k1, then '$k2')"
echo "no audio device: frames $k1 then $k2 of play seen"
press Escape
press Escape
wait_end nodevice
expect_hi_score_saved "$DIR/Xelto.ini" nodevice
expect_quiet_stderr nodevice

step "all passed in $((SECONDS - started)) s"
