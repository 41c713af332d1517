#!/usr/bin/env bash
# What files far larger than ours, or things that are not files at all, cost the programs: for
# each case the exit status, the peak resident memory and the wall time (/usr/bin/time -v), and
# the first line the program said. Each run gets a private copy of the game folder.
#
#   bench/oversize_files.sh GAME_DIR [CASE ...]
#
# GAME_DIR is a build's game folder (build/game). Without CASE every case runs (about a minute).
# The window program runs on SDL's dummy video and audio drivers and is ended with SIGTERM after
# a few seconds; a case still running then is reported as "hung" (status 124 from timeout). Runs
# under `prlimit --as` show what a limit on the address space does. Each run is capped at 6 GB
# of address space so that a reader without limits cannot take the machine down.
set -euo pipefail

game=$(cd "${1:?usage: oversize_files.sh GAME_DIR [CASE ...]}" && pwd)
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cap=$((6 << 30))

# wav FILE MB [RATE CHANNELS BITS]: a RIFF WAVE file of PCM with MB megabytes of samples (by
# default 8-bit mono at 8 kHz, the form that grows most in the mixer's 32 kHz 16-bit stereo).
wav() {
  python3 - "$1" "$2" "${3:-8000}" "${4:-1}" "${5:-8}" <<'EOF'
import struct, sys
path, mb, rate, ch, bits = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
n = mb << 20
block = ch * bits // 8
with open(path, "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 36 + n) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, ch, rate, rate * block, block, bits) + b"data" + struct.pack("<I", n))
    chunk = (b"\x80" if bits == 8 else b"\x00") * (1 << 20)
    for _ in range(mb):
        f.write(chunk)
EOF
}

# One line of N megabytes: "0" and a separator (default ",") over and over, the most fields or
# words per byte.
long_line() { python3 -c "import sys; sys.stdout.write('0${2:-,}' * ($1 << 19) + '\n')"; }

# A replay whose only input line is 100 MB long.
replay_with_line() {
  printf 'XELTO-REPLAY 1\nseed 0\nrank 1\nbuttons 0 1\nstage 0000000000000000\ndate x\nframes 1\n'
  printf 'score 0\ncleared 0\nfinal 0000000000000000\ninput\n'
  long_line 100 ' '
  printf 'end\n'
}

fresh() {
  rm -rf "$work/g"
  mkdir -p "$work/g"
  cp -r "$game/bmp" "$game/wav" "$game/data" "$work/g/"
  cp "$game"/*.mid "$game/xelto-sim" "$work/g/"
  [ -x "$game/xelto" ] && cp "$game/xelto" "$work/g/"
  printf '[button]\nshot=0\ndash=1\n[env]\nhis=0\ngamelv=1\n' >"$work/g/Xelto.ini"
}

# measure NAME SECONDS CMD...: runs CMD in the copy, prints one row.
measure() {
  local name=$1 secs=$2
  shift 2
  local status=0
  (cd "$work/g" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XELTO_NO_MESSAGEBOX=1 XELTO_STATS=1 \
     /usr/bin/time -v -o "$work/time.txt" prlimit --as=$cap timeout -s TERM "$secs" "$@" \
     >/dev/null 2>"$work/err.txt") || status=$?
  local rss wall said frames
  rss=$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2 / 1024}' "$work/time.txt")
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time.txt")
  said=$(grep -v -e '^Command ' -e '^CRITICAL' -e '^ALSA' -e ' frames in ' "$work/err.txt" | head -1 | cut -c1-110 || true)
  # The window program says at its end how many frames it showed; a start that hung showed none.
  frames=$(sed -n 's/^xelto: \([0-9]*\) frames in .*/\1 frames/p' "$work/err.txt")
  [ "$status" = 124 ] && status="124 (stopped after ${secs} s; ${frames:-no frame shown})"
  printf '%-26s exit %-4s %9s MB %9s  %s\n' "$name" "$status" "$rss" "$wall" "$said"
}

want() { [ ${#cases[@]} -eq 0 ] || [[ " ${cases[*]} " == *" $1 "* ]]; }
cases=("$@")

if [ -x "$game/xelto" ]; then
  for mb in 64 40 16; do
    if want "wav$mb"; then fresh; wav "$work/g/wav/shot.wav" "$mb"; measure "wav$mb: ${mb} MB WAV" 4 ./xelto; fi
  done
  # Within the file limit: refused for its copy at the mixer's format, and the largest that loads.
  if want wav15m8k; then fresh; wav "$work/g/wav/shot.wav" 15; measure "wav15m8k: 15 MB at 8 kHz" 4 ./xelto; fi
  if want wav15m44k; then fresh; wav "$work/g/wav/shot.wav" 15 44100 2 16
    measure "wav15m44k: 15 MB 44.1k st" 4 ./xelto; fi
  if want wavfifo; then fresh; rm "$work/g/wav/shot.wav"; mkfifo "$work/g/wav/shot.wav"
    measure "wavfifo: FIFO as a sound" 4 ./xelto; fi
  if want wavzero; then fresh; ln -sf /dev/zero "$work/g/wav/shot.wav"
    measure "wavzero: /dev/zero sound" 4 ./xelto; fi
  if want dbfifo; then fresh; mkfifo "$work/g/gamecontrollerdb.txt"
    measure "dbfifo: FIFO controller db" 4 ./xelto; fi
  if want sffifo; then fresh; mkfifo "$work/sf.sf2"; printf 'soundfont=%s\n' "$work/sf.sf2" >>"$work/g/Xelto.ini"
    measure "sffifo: FIFO soundfont" 4 ./xelto; fi
fi

sim=(./xelto-sim --ini Xelto.ini --frames 10)
if want stageline; then fresh; long_line 100 >"$work/g/data/stage01.dat"
  measure "stageline: 100 MB line" 60 "${sim[@]}"; fi
if want stagecr; then fresh; head -c $((200 << 20)) /dev/zero | tr '\0' '\r' >"$work/g/data/stage01.dat"
  measure "stagecr: 200 MB of CRs" 60 "${sim[@]}"; fi
if want inilines; then fresh; { cat "$work/g/Xelto.ini"; head -c $((50 << 20)) /dev/zero | tr '\0' '\n'; } >"$work/big.ini"
  cp "$work/big.ini" "$work/g/Xelto.ini"; measure "inilines: 50 MB blank lines" 120 "${sim[@]}"; fi
if want replayline; then fresh; replay_with_line >"$work/g/r.xrp"
  measure "replayline: 100 MB line" 60 ./xelto-sim --ini Xelto.ini --replay r.xrp; fi
if want inputline; then fresh; long_line 100 ' ' >"$work/g/in.txt"
  measure "inputline: 100 MB line" 60 "${sim[@]}" --input in.txt; fi
# Just under the file limits: a line too long, refused before it is split; 1 MB of blank lines
# in the settings, split once and read.
if want stage2m; then fresh; long_line 1 | head -c $(((2 << 20) - 16)) >"$work/g/data/stage01.dat"
  measure "stage2m: one 2 MB line" 60 "${sim[@]}"; fi
if want replay31m; then fresh
  { printf 'XELTO-REPLAY 1\nseed 0\nrank 1\nbuttons 0 1\nstage 0000000000000000\ndate x\nframes 1\n'
    printf 'score 0\ncleared 0\nfinal 0000000000000000\ninput\n'; long_line 31 ' '; printf 'end\n'; } >"$work/g/r.xrp"
  measure "replay31m: one 31 MB line" 60 ./xelto-sim --ini Xelto.ini --replay r.xrp; fi
if want input31m; then fresh; long_line 31 ' ' >"$work/g/in.txt"
  measure "input31m: one 31 MB line" 60 "${sim[@]}" --input in.txt; fi
if want ini1m; then fresh; { cat "$work/g/Xelto.ini"; head -c $(((1 << 20) - 200)) /dev/zero | tr '\0' '\n'; } >"$work/big.ini"
  cp "$work/big.ini" "$work/g/Xelto.ini"; measure "ini1m: 1 MB of blank lines" 60 "${sim[@]}"; fi
# A MIDI track of running-status notes filling the limit of a MIDI file, broken at its last event.
if want midi2m; then fresh
  python3 - "$work/g/odn201.mid" <<'EOF'
import struct, sys
n = ((2 << 20) - 64) // 3
body = b"\x00\x90\x3c\x40" + b"\x00\x3c\x40" * n + b"\x00\xf7"
track = b"MTrk" + struct.pack(">I", len(body)) + body
open(sys.argv[1], "wb").write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + track)
EOF
  measure "midi2m: 2 MB, bad end" 60 "${sim[@]}"; fi
# The same under a 1 GB limit on the address space.
if want as1g; then
  fresh; long_line 100 >"$work/g/data/stage01.dat"
  cap=$((1 << 30)) measure "as1g: stage line, 1 GB" 60 "${sim[@]}"
  fresh; replay_with_line >"$work/g/r.xrp"
  cap=$((1 << 30)) measure "as1g: replay line, 1 GB" 60 ./xelto-sim --ini Xelto.ini --replay r.xrp
fi
