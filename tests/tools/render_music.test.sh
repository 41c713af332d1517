#!/usr/bin/env bash
# tools/render_music renders exactly what it is asked for and ends: whole loops of a track (three
# times round the fanfare once spun for ever on a block of 0 frames, the frame count having come
# from a product of seconds that fell a hair short of the whole number), or a number of seconds.
# Usage: render_music.test.sh GAME_DIR SOURCE_DIR
set -euo pipefail
GAME_DIR=$(cd "$1" && pwd)
RENDER=$(dirname "$GAME_DIR")/tools/render_music/render_music
FONT=/usr/share/sounds/sf2/TimGM6mb.sf2
[ -x "$RENDER" ] || { echo "render_music not built: nothing to test"; exit 0; }
[ -f "$FONT" ] || { echo "missing $FONT (scripts/deps.sh)"; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# frames_of WAV: the frames in its data chunk (16-bit stereo, 44-byte header).
frames_of() { echo $((($(stat -c %s "$1") - 44) / 4)); }

failed=0
# What the frame count must be ("loopsN": N times the track's own length, or a plain number),
# the track and the arguments.
while read -r expect track args; do
  out=$WORK/out.wav
  # shellcheck disable=SC2086
  if ! timeout 120 "$RENDER" "$GAME_DIR/$track" "$out" --soundfont "$FONT" $args >"$WORK/log" 2>&1; then
    cat "$WORK/log"
    echo "FAIL $track $args: did not finish within 120 s, or failed"
    failed=1
    continue
  fi
  loop=$(sed -n 's/^track .*(\([0-9]*\) frames) to its end$/\1/p' "$WORK/log")
  case $expect in
    loops*) want=$((loop * ${expect#loops})) ;;
    *) want=$expect ;;
  esac
  got=$(frames_of "$out")
  if [ "$got" = "$want" ]; then
    echo "ok   $track $args: $got frames"
  else
    echo "FAIL $track $args: $got frames, expected $want"
    failed=1
  fi
done <<'CASES'
loops3 odn203.mid --loops 3
loops1 odn203.mid --loops 1
loops2 odn202.mid --loops 2
80000 odn201.mid --seconds 2.5
3200 odn203.mid --seconds 0.1
CASES
exit $failed
