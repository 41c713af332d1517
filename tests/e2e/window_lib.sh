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
# How long a check waits for what it looks for (a window, a picture, a change, the end of the
# game) before it fails: a bound that a build with the sanitizers on a loaded machine meets with
# room to spare. A check that passes waits only as long as the game takes.
WAIT_S=60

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

# wait_for SECONDS COMMAND...: runs COMMAND every tenth of a second until it succeeds; fails
# (status 1) when SECONDS have passed without.
wait_for() {
  local wait_until=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $wait_until ] || return 1
    sleep 0.1
  done
}

# ---- The X server --------------------------------------------------------------------------------

# -displayfd lets the server pick its number: it passes over every number on which it cannot
# have all its sockets, also one held by a server of another root on this machine (the abstract
# socket is shared), where a fixed number would have its clients reach that other server.
# -noreset: when its last client goes, the server would start itself anew, and a game started
# meanwhile could not open the display.
x_answers() { xdotool getdisplaygeometry >/dev/null 2>&1; }
start_xvfb() {
  : >"$WORK/display"
  Xvfb -displayfd 3 -noreset -screen 0 "${SCREEN_W}x${SCREEN_H}x24" -nolisten tcp 3>"$WORK/display" \
    >"$ART/xvfb.log" 2>&1 &
  XVFB_PID=$!
  wait_for $WAIT_S test -s "$WORK/display" || fail "Xvfb did not start within $WAIT_S s"
  export DISPLAY=":$(cat "$WORK/display")"
  wait_for $WAIT_S x_answers || fail "Xvfb on $DISPLAY does not answer"
}

# The least of a window manager (mini_wm.py), for full screen and the window's placement.
start_wm() {
  rm -f "$WORK/wm.ready"
  python3 "$HERE/mini_wm.py" "$WORK/wm.ready" >"$ART/mini_wm.log" 2>&1 &
  WM_PID=$!
  wait_for $WAIT_S test -e "$WORK/wm.ready" || fail "the window manager did not start within $WAIT_S s"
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
  local deadline=$((SECONDS + WAIT_S))
  while :; do
    WIN=$(xdotool search --name '^タイトル$' 2>/dev/null | tail -n 1 || true)
    [ -n "$WIN" ] && break
    kill -0 "$GAME_PID" 2>/dev/null || { cat "$ART/$name.stderr"; fail "$name: xelto ended before its window showed"; }
    [ $SECONDS -lt $deadline ] || fail "$name: no window named タイトル within $WAIT_S s"
    sleep 0.1
  done
  focus_game
}

# The keyboard's focus to the game's window, once the window can take it (it is mapped).
focus_game() { wait_for $WAIT_S focused || xdotool windowfocus "$WIN"; }
focused() { timeout 5 xdotool windowfocus --sync "$WIN" 2>/dev/null; }

game_gone() { ! kill -0 "$GAME_PID" 2>/dev/null; }

# wait_end NAME: the game must end by itself (within WAIT_S), with status 0.
wait_end() {
  local name=$1 status
  wait_for $WAIT_S game_gone ||
    fail "$name: xelto still running $WAIT_S s after it was told to end"
  status=0
  wait "$GAME_PID" || status=$?
  GAME_PID=""
  [ "$status" -eq 0 ] || { cat "$ART/$name.stderr"; fail "$name: exit status $status"; }
  echo "$name: ended with status 0"
}

# A key pressed as a hand presses it, held for a few frames: for the keys the game takes as
# presses (Esc, Enter, R, F1...), which reach it as events however late its next frame comes.
# The stick and the buttons are read from the keyboard's state once a frame, and a press and
# release that both fall between two frames are never seen: those keys are held until the game
# shows it saw them (hold_until_changes).
press() {
  xdotool keydown "$1"
  sleep 0.1
  xdotool keyup "$1"
}

# hold_until_changes NAME KEY: KEY held down until the window's picture is no longer what it was
# before (grabbed as NAME-before; NAME when it changed), at most WAIT_S.
hold_until_changes() {
  local name=$1 key=$2
  grab "$name-before"
  xdotool keydown "$key"
  if ! wait_for $WAIT_S differs_from "$name" "$ART/$name-before.png"; then
    xdotool keyup "$key"
    fail "$name: $key held for $WAIT_S s changed nothing in the window ($ART/$name.png)"
  fi
  xdotool keyup "$key"
}

# differs_from NAME PNG: grabs the window as NAME; whether it differs from PNG.
differs_from() {
  grab "$1"
  [ "$(pixels_differ "$ART/$1.png" "$2")" != 0 ]
}

# wait_changes NAME PNG WHAT: the window's picture differs from PNG (grabbed as NAME) within
# WAIT_S, or WHAT fails.
wait_changes() {
  wait_for $WAIT_S differs_from "$1" "$2" || fail "$3: the window still shows $2 after $WAIT_S s"
}

# wait_moving NAME: the game plays: the picture grabbed as NAME-a changes (NAME-b) within WAIT_S.
wait_moving() {
  local began=$SECONDS
  grab "$1-a"
  wait_for $WAIT_S differs_from "$1-b" "$ART/$1-a.png" ||
    fail "$1: the game does not move (the picture is the same for $WAIT_S s)"
  echo "$1: the picture changed ($(pixels_differ "$ART/$1-a.png" "$ART/$1-b.png") pixels) within $((SECONDS - began + 1)) s"
}

# The audio file's length in bytes now: marks where in the sound a key went down.
audio_mark() { stat -c %s "$1" 2>/dev/null || echo 0; }

# wait_audio FILE MARK SECONDS: until the audio file holds SECONDS of sound past MARK (SDL's disk
# driver writes as the sound plays: on a busy machine later than the wall clock says).
wait_audio() {
  local bytes
  bytes=$(awk -v m="$2" -v s="$3" 'BEGIN { printf "%d", m + s * 32000 * 4 }')
  wait_for $WAIT_S audio_reaches "$1" "$bytes" ||
    fail "the sound file $1 did not reach $3 s past byte $2 within $WAIT_S s"
}
audio_reaches() { [ "$(audio_mark "$1")" -ge "$2" ]; }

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
# FACTOR (each game pixel a square of FACTOR x FACTOR), or the time is up (WAIT_S); prints the
# count.
wait_shows() {
  local name=$1 expected=$2 factor=$3 timeout=${4:-$WAIT_S}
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

# The pause: the shell draws its panel, opaque, over every paused picture at the same place; game
# columns 16..303 and rows 76..115 (its title and first line) lie inside it whatever is behind.
# panel_of PNG OUT: that part of a grab of the window, at the game's own size.
panel_of() {
  local f
  f=$(($(identify -format %w "$1") / 320))
  convert "$1" -crop "$((288 * f))x$((40 * f))+$((16 * f))+$((76 * f))" +repage \
    -sample "288x40!" "$2"
}

# learn_pause: once the title screen holds still, Esc; the first picture that differs from the
# title has the panel, which every later pause shows the same (kept as $WORK/panel.png); then
# Return, back to the title.
learn_pause() {
  wait_for $WAIT_S settled pause-learn-title ||
    fail "the title screen did not hold still for half a second in $WAIT_S s"
  press Escape
  wait_for $WAIT_S differs_from pause-learn "$ART/pause-learn-title.png" ||
    fail "Esc on the title screen showed no pause panel in $WAIT_S s"
  panel_of "$ART/pause-learn.png" "$WORK/panel.png"
  press Return
  wait_for $WAIT_S shows_again pause-learn-back "$ART/pause-learn-title.png" ||
    fail "Return did not leave the pause on the title screen"
}
# list_read NAME TITLE: the window, grabbed as NAME, shows the theatre's list over the title
# screen TITLE (a grab of it) with the replays read: the picture is no longer the title's, and
# the list's first entry row (game rows 56..62) has ink, which it has none of while the folder is
# being read.
list_read() {
  local f lit
  grab "$1"
  [ "$(pixels_differ "$ART/$1.png" "$2")" != 0 ] || return 1
  f=$(($(identify -format %w "$ART/$1.png") / 320))
  lit=$(convert "$ART/$1.png" -crop "$((288 * f))x$((7 * f))+$((16 * f))+$((56 * f))" +repage \
    -colorspace gray -threshold 40% -format "%[fx:maxima]" info:)
  [ "$lit" = 1 ]
}

# The panel of a shell's screen at scale 1 (the theatre's list, the practice menu), without the
# dimmed picture around it, as a digest.
screen_panel() { convert "$1" -crop 272x192+24+24 -depth 8 rgb:- | md5sum | cut -d' ' -f1; }
# panel_changes NAME FROM: grabs the window as NAME; whether its panel differs from the picture FROM.
panel_changes() {
  grab "$1"
  [ "$(screen_panel "$ART/$1.png")" != "$(screen_panel "$2")" ]
}
panel_is() { ! panel_changes "$1" "$2"; }

# quit NAME: Esc twice ends the program, with status 0 (the second Esc after the first has paused).
quit() {
  xdotool key Escape
  sleep 0.3
  xdotool key Escape
  wait_end "$1"
}

# settled NAME: the window, grabbed as NAME, shows the same picture half a second later (a window
# just opened may not have drawn its first frames yet, less so on a slow or busy machine).
settled() {
  grab "$1"
  sleep 0.5
  grab "$1-settled"
  [ "$(pixels_differ "$ART/$1.png" "$ART/$1-settled.png")" = 0 ]
}
shows_again() {
  grab "$1"
  [ "$(pixels_differ "$ART/$1.png" "$2")" = 0 ]
}

# expect_paused NAME WHAT: within WAIT_S the window shows the pause panel (learn_pause has seen
# it), grabbed as NAME, or WHAT fails.
expect_paused() {
  [ -f "$WORK/panel.png" ] || fail "expect_paused before learn_pause"
  wait_for $WAIT_S panel_shows "$1" ||
    fail "$2: the window shows no pause panel after $WAIT_S s ($ART/$1.png)"
}
panel_shows() {
  grab "$1"
  panel_of "$ART/$1.png" "$WORK/$1.panel.png"
  [ "$(pixels_differ "$WORK/$1.panel.png" "$WORK/panel.png")" = 0 ]
}

# expect_client_size WHAT WxH: the window's client area, and its place: centred on the screen
# (once the window manager has placed it).
expect_client_size() {
  local geo pos w=${2%x*} h=${2#*x}
  wait_for $WAIT_S placed "$2" "$(((SCREEN_W - w) / 2)),$(((SCREEN_H - h) / 2))" || true
  echo "$1: client area $geo at $pos"
  [ "$geo" = "$2" ] || fail "$1: client area $geo, expected $2"
  [ "$pos" = "$(((SCREEN_W - w) / 2)),$(((SCREEN_H - h) / 2))" ] || fail "$1: the window is not centred"
}

# placed WxH X,Y: whether the window's client area is WxH at X,Y (geo and pos say what it is).
placed() {
  local info
  info=$(xdotool getwindowgeometry "$WIN")
  geo=$(sed -n 's/ *Geometry: //p' <<<"$info")
  pos=$(sed -n 's/ *Position: \([0-9]*,[0-9]*\).*/\1/p' <<<"$info")
  [ "$geo" = "$1" ] && [ "$pos" = "$2" ]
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

# shows_play NAME: grabs the window as NAME; whether it shows a frame of the first PLAY_FRAMES.
shows_play() {
  grab "$1"
  [ -n "$(frame_of "$ART/$1.png")" ]
}

# first_play_frame NAME: the first frame of play the window shows within WAIT_S (a screen over it
# may take a while to go).
first_play_frame() {
  wait_for $WAIT_S shows_play "$1" || fail "$1: no frame of play shows ($ART/$1.png)"
  frame_of "$ART/$1.png"
}

