#!/usr/bin/env bash
# A game recorded headless plays back to the same state through the windowed program's own loop
# (SDL's dummy video and audio drivers: paced at 60 frames a second, nothing shown), and a replay
# whose input was changed, or whose game would end before its last frame, is stopped with
# "replay out of sync at frame N".
set -euo pipefail
game=$1 src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$game"/xelto "$game"/xelto-sim "$game"/bmp "$game"/wav "$game"/data "$game"/*.mid "$work"/
printf '[button]\nshot=0\ndash=1\n[env]\nhis=5\ngamelv=1\n' > "$work/Xelto.ini"
cd "$work"

# 600 frames of the rank-1 clear, recorded as a replay when the run ends.
./xelto-sim --frames 600 --input "$src/tests/scenarios/clear_rank1.txt" --record game.xrp 2>/dev/null
grep -q '^frames 600$' game.xrp || { echo "unexpected replay header:"; head -12 game.xrp; exit 1; }

cp Xelto.ini before.ini  # the headless run saved its hi score; the replays below save nothing
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XELTO_NO_MESSAGEBOX=1
if ! ./xelto --replay game.xrp 2>err.txt; then
  echo "the window's playback failed:"; cat err.txt; exit 1
fi
if grep -q "out of sync" err.txt; then cat err.txt; exit 1; fi
# Playing a replay saves nothing: no hi score, no new replay.
cmp -s before.ini Xelto.ini || { echo "settings changed by a replay"; cat Xelto.ini; exit 1; }
[ ! -d replays ] || { echo "a replay of a replay was saved"; exit 1; }

# Someone edited frame 200's input: the check at frame 300 notices.
awk 'BEGIN{n=0} /^input$/{inp=1; print; next} inp && !/^H / && !/^end$/ {n++; if (n==200) {print "1 1 0"; next}} {print}' \
  game.xrp > edited.xrp
if ./xelto --replay edited.xrp 2>err.txt; then echo "an edited replay played through"; exit 1; fi
grep -q "replay out of sync at frame 300" err.txt || { cat err.txt; exit 1; }
# Esc Esc put into frame 3: the game would end the program there, long before the replay's last
# frame; that is another game, not a replay played through.
awk '/^input$/{inp=1; print; next} inp && !/^H / && !/^end$/ {n++; if (n==3) {print "0 0 0 27 27"; next}} {print}' \
  game.xrp > quit.xrp
if ./xelto --replay quit.xrp 2>err.txt; then echo "a replay that quits at frame 3 played through"; exit 1; fi
grep -q "replay out of sync at frame 3" err.txt || { cat err.txt; exit 1; }
echo "replay through the window: ok"
