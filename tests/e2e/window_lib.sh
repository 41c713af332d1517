# The window tests' common part, sourced by tests/e2e/*.test.sh after they set GAME_DIR (the
# game folder), HERE (tests/e2e), ART (where screenshots and logs are kept), SIM (xelto-sim),
# SCREEN_W x SCREEN_H (the X server's screen) and PLAY_FRAMES (frames of play drawn to recognise
# the window's picture by). It checks the tools, sends everything said to ART/summary.txt, makes
# a scratch folder WORK and cleans up the X server, window manager and game at the end.
for tool in Xvfb xdotool import compare convert python3; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool (scripts/deps.sh test)"; exit 1; }
done

# A build with the sanitizers runs the game several times slower: on a loaded machine its frames
# may come late, so the sound check allows longer gaps between volleys there.
if [[ $(ldd "$GAME_DIR/xelto" 2>/dev/null) == *libasan* ]]; then
  export XELTO_SLOW_BUILD=1
fi

# Only this test's own files go: another test keeps its pictures in a folder below.
mkdir -p "$ART"
find "$ART" -maxdepth 1 -type f -delete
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

# The least of a window manager (mini_wm.py), for full screen and the window's placement.
start_wm() {
  python3 "$HERE/mini_wm.py" "$WORK/wm.ready" >"$ART/mini_wm.log" 2>&1 &
  WM_PID=$!
  local i
  for i in $(seq 50); do [ -e "$WORK/wm.ready" ] && break; sleep 0.1; done
  [ -e "$WORK/wm.ready" ] || fail "the window manager did not start"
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

# start_game DIR NAME [VAR=VALUE...] [-- ARG...]: runs DIR/xelto (working directory DIR) with SDL
# on the X server, the given environment and arguments; waits for its window and gives it the
# keyboard focus.
start_game() {
  local dir=$1 name=$2
  shift 2
  local vars=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do vars+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  (cd "$dir" && exec env -u SDL_VIDEODRIVER XELTO_NO_MESSAGEBOX=1 \
     LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$HERE/lsan.supp:print_suppressions=0" "${vars[@]}" \
     ./xelto "$@" >"$ART/$name.stdout" 2>"$ART/$name.stderr") &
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

# The game rows the shell draws over in the window and xelto-sim never has ("224 240": the title
# screen's line of keys); when set, wait_shows leaves them out of both pictures.
SHELL_ROWS=${SHELL_ROWS:-}

# shell_rows_out IN OUT FACTOR: IN with the rows of SHELL_ROWS (game rows, FACTOR pixels each)
# painted black.
shell_rows_out() {
  local a b
  read -r a b <<<"$SHELL_ROWS"
  convert "$1" -fill black -draw "rectangle 0,$((a * $3)) 99999,$((b * $3 - 1))" "$2"
}

# wait_shows NAME EXPECTED FACTOR [TIMEOUT]: grabs the window until it equals EXPECTED enlarged by
# FACTOR (each game pixel a square of FACTOR x FACTOR), or the time is up; prints the count.
wait_shows() {
  local name=$1 expected=$2 factor=$3 timeout=${4:-3}
  local big=$WORK/$name.expected.png ae="" seen=$ART/$name.png
  convert "$expected" -sample "$((factor * 100))%" "$big"
  [ -n "$SHELL_ROWS" ] && { shell_rows_out "$big" "$big" "$factor"; seen=$WORK/$name.seen.png; }
  local deadline=$((SECONDS + timeout))
  while :; do
    grab "$name"
    [ -n "$SHELL_ROWS" ] && shell_rows_out "$ART/$name.png" "$seen" "$factor"
    ae=$(pixels_differ "$seen" "$big")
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

# frame_of PNG: which frame after the start the picture is, or nothing.
frame_of() {
  local h
  h=$(identify -format '%#' "$1")
  awk -v h="$h" '$1 == h { print $2; exit }' "$WORK/play.hashes"
}

# play_frame NAME: grabs the window and prints which frame after the start it shows (or fails).
play_frame() {
  grab "$1"
  local k
  k=$(frame_of "$ART/$1.png")
  [ -n "$k" ] || fail "$1: the window shows no frame of the first $PLAY_FRAMES of play ($ART/$1.png)"
  echo "$k"
}

