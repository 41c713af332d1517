#!/usr/bin/env bash
# Practice and the replay theatre in the real window, on a private X server (Xvfb), sound on
# SDL's disk driver: `xelto --practice boss` shows the boss's first frames (the very pictures
# xelto-sim draws for the same practice game) and makes its start state in under half a second;
# Backspace held for longer than the game has run takes the picture back to the practice game's
# first frame, seen seconds before, and on release the game plays on from there. Then F3 on the
# title screen lists the kept replays, and one plays to its end (fast forward) with sound and
# the list comes back.
#
# Usage: practice.test.sh GAME_DIR SOURCE_DIR
set -euo pipefail

GAME_DIR=$(cd "$1" && pwd)
HERE=$(cd "$2" && pwd)/tests/e2e
ART=$(dirname "$GAME_DIR")/e2e-artifacts/practice
SIM=$GAME_DIR/xelto-sim
SCREEN_W=640
SCREEN_H=480
PLAY_FRAMES=0
# Frames of the practice game drawn by xelto-sim to recognise the window's pictures by.
SIM_FRAMES=120

source "$HERE/window_lib.sh"

# The game folder: the settings beside a copy of the program, the window at scale 1.
DIR=$(make_folder game)
write_ini "$DIR/Xelto.ini"

# What the practice game shows in its first frames, and the trace that says where the boss is.
cp "$DIR/Xelto.ini" "$WORK/sim.ini"
(cd "$GAME_DIR" && "$SIM" --ini "$WORK/sim.ini" --practice boss --rank 3 --frames $SIM_FRAMES \
   --trace "$WORK/sim.trace" $(for k in $(seq $SIM_FRAMES); do printf -- '--shot %d:%s/sim-%03d.png ' \
   "$k" "$WORK" "$k"; done)) || fail "xelto-sim --practice boss did not run"
grep -q '^O 33 29 ' "$WORK/sim.trace" || fail "xelto-sim's practice game has no boss core"
# The picture above the bottom rows (the window writes the practice keys and line there), by hash.
pixels() { convert "$1" -crop 320x196+0+0 +repage -depth 8 rgb:- | md5sum | cut -d' ' -f1; }
for k in $(seq $SIM_FRAMES); do echo "$(pixels "$WORK/sim-$(printf %03d "$k").png") $k"; done >"$WORK/sim.sums"
practice_frame_of() { { grep "^$(pixels "$1") " "$WORK/sim.sums" || true; } | head -n 1 | cut -d' ' -f2; }

# shows_practice NAME [FRAME]: grabs the window as NAME; whether it shows one of the practice
# game's first frames (FRAME: that one), its number in seen.
shows_practice() {
  import -window "$WIN" "$ART/$1.png"
  seen=$(practice_frame_of "$ART/$1.png")
  [ -n "$seen" ] && [ -z "${2:-}" ] || [ "$seen" = "${2:-none}" ]
}
past_practice_start() { ! shows_practice "$1"; }
not_frame() { ! shows_practice "$1" "$2"; }

start_xvfb
start_wm
launched=$(date +%s%N)
start_game "$DIR" xelto XELTO_STATS=1 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/xelto.raw" -- \
  --practice boss --rank 3

# The boss: the window shows one of the practice game's first frames.
seen=""
wait_for $WAIT_S shows_practice boss ||
  fail "the window never showed the practice game's first $SIM_FRAMES frames ($ART/boss.png)"
shown=$(date +%s%N)
echo "the window shows the boss's practice frame $seen, $(((shown - launched) / 1000000)) ms after launch"
grep -q '^O 33 29 ' <(awk -v k="$seen" '/^F /{f=$2} f==k' "$WORK/sim.trace") || fail "no boss core in frame $seen"
made=$(sed -n 's/^xelto: practice start BOSS made in \([0-9.]*\) ms$/\1/p' "$ART/xelto.stderr")
[ -n "$made" ] || { cat "$ART/xelto.stderr"; fail "xelto did not say how long the practice start took"; }
# Under half a second; a build with the sanitizers runs the game some ten times slower.
bound=500
[ -n "${XELTO_SLOW_BUILD:-}" ] && bound=5000
echo "the practice start state took $made ms (bound $bound ms)"
awk -v ms="$made" -v bound=$bound 'BEGIN { exit !(ms < bound) }' || fail "the practice start took $made ms, not under $bound"

# Rewind: play past the first frames (2 s), then Backspace held: back to the first frame, and
# no further.
wait_for $WAIT_S past_practice_start played || fail "the game still shows its first frames after $WAIT_S s"
sleep 1
xdotool keydown BackSpace
held=$SECONDS
wait_for $WAIT_S shows_practice rewound 1 || {
  xdotool keyup BackSpace
  fail "Backspace held did not take the picture back to the first frame (frame '${seen}')"
}
sleep 1
shows_practice rewound-held 1 || { xdotool keyup BackSpace; fail "held on, the rewind went past the first frame ('${seen}')"; }
xdotool keyup BackSpace
echo "Backspace held $((SECONDS - held)) s: the window shows the practice game's frame 1 again, and keeps it"
wait_for $WAIT_S not_frame played-on 1 || fail "released, the game does not play on"
echo "released: the game plays on${seen:+ (frame $seen)}"

# Esc twice ends the program; the hi score of the settings is the player's, not practice's.
quit xelto
grep -q '^his=7$' "$DIR/Xelto.ini" || fail "practice changed the hi score: $(grep his "$DIR/Xelto.ini")"
# The practice game was kept as a practice replay, which xelto-sim plays back to its final hash.
replay=$(ls "$DIR"/replays/practice-*.xrp 2>/dev/null | head -n 1)
[ -n "$replay" ] || fail "no practice replay in $DIR/replays: $(ls "$DIR/replays" 2>&1)"
head -n 2 "$replay"
cp "$replay" "$ART/"
(cd "$GAME_DIR" && "$SIM" --ini "$DIR/Xelto.ini" --replay "$replay") || fail "the practice replay does not play back"
echo "xelto-sim --replay: the practice replay plays back to its final hash"

# The theatre: a game of the player's kept beside the practice game, 10 s long.
head -n 602 "$2/tests/scenarios/clear_rank3.txt" >"$WORK/short.txt"
echo "0 0 0 82" >>"$WORK/short.txt"
cp "$DIR/Xelto.ini" "$WORK/sim.ini"  # xelto-sim saves its game's hi score there
(cd "$GAME_DIR" && "$SIM" --ini "$WORK/sim.ini" --frames 605 --input "$WORK/short.txt" \
   --record "$DIR/replays/20261218-120000-1500.xrp") || fail "xelto-sim --record did not run"
start_game "$DIR" theatre SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/theatre.raw"
cp "$DIR/Xelto.ini" "$WORK/sim.ini"
(cd "$GAME_DIR" && "$SIM" --ini "$WORK/sim.ini" --frames 2 --shot "2:$WORK/sim-title.png") >/dev/null ||
  fail "xelto-sim did not draw the title"
# Above the title's line of keys, which the shell writes over the window's picture only.
SHELL_ROWS="224 240" expect_shows theatre-title "$WORK/sim-title.png" 1 "the title"
xdotool key F3
wait_for $WAIT_S list_read theatre-list "$ART/theatre-title.png" || fail "F3 did not show the list of replays"
mark=$(stat -c %s "$WORK/theatre.raw" 2>/dev/null || echo 0)
xdotool key Down
wait_for $WAIT_S panel_changes theatre-list-2 "$ART/theatre-list.png" || fail "the list has one replay only"
xdotool key Return
wait_for $WAIT_S panel_changes theatre-play "$ART/theatre-list-2.png" || fail "the theatre did not play the replay"
xdotool key Tab
wait_for $WAIT_S panel_is theatre-end "$ART/theatre-list-2.png" ||
  fail "the replay did not play to its end and give the list back ($ART/theatre-end.png)"
echo "the theatre played the replay to its end, then showed its list again"
sound=$(python3 -c 'import sys; d=open(sys.argv[1],"rb").read()[int(sys.argv[2]):]; print(sum(1 for b in d[::64] if b))' \
  "$WORK/theatre.raw" "$mark")
[ "$sound" -gt 0 ] || fail "the theatre's replay played without sound"
echo "sound while it played: $sound nonzero samples of every 64th byte"
xdotool key Escape
sleep 0.3
quit theatre
grep -q '^his=7$' "$DIR/Xelto.ini" || fail "the theatre changed the hi score: $(grep his "$DIR/Xelto.ini")"
echo "PASS"
