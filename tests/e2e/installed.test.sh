#!/usr/bin/env bash
# The window program as installed by `cmake --install` (games/xelto, data in share/xelto),
# started from another working folder: it finds its data, makes the player's settings file in
# the XDG folders on the first run (in $HOME's defaults, or where XDG_CONFIG_HOME and
# XDG_DATA_HOME say), uses a Xelto.ini beside the program instead when there is one, and writes
# the hi score back there when Esc is pressed twice. --help, --version and a wrong option too.
#
# Usage: installed.test.sh GAME_DIR SOURCE_DIR
set -euo pipefail
game=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
build=$(dirname "$game")
work=$(mktemp -d /tmp/xelto-installed.XXXXXX)
xvfb=""
pid=""
cleanup() {
  local p
  for p in $pid $xvfb; do kill "$p" 2>/dev/null || true; done
  for p in $pid $xvfb; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$src/tests/e2e/lsan.supp:print_suppressions=0"

cmake --install "$build" --prefix "$work/usr" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
xelto=$work/usr/games/xelto
[ -x "$xelto" ] || fail "no games/xelto"
[ -f "$work/usr/share/xelto/data/stage01.dat" ] || fail "no share/xelto/data/stage01.dat"
[ -f "$work/usr/share/xelto/Xelto.ini" ] || fail "no default settings in share/xelto"

# ---- The command line ----------------------------------------------------------------------------
[ "$("$xelto" --version)" = "xelto 1.1.0" ] || fail "--version says $("$xelto" --version)"
HOME=$work/h1 "$xelto" --help >"$work/help.txt" || fail "--help exit status"
grep -q -- "--replay FILE" "$work/help.txt" || fail "--help lacks --replay"
grep -qF "$work/h1/.config/xelto/Xelto.ini" "$work/help.txt" || { cat "$work/help.txt"; fail "--help lacks the settings path"; }
grep -qF "$work/h1/.local/share/xelto/replays" "$work/help.txt" || fail "--help lacks the replays path"
status=0
"$xelto" --no-such-option >/dev/null 2>"$work/wrong.txt" || status=$?
[ "$status" = 2 ] || fail "a wrong option exits $status, not 2"
grep -q "^usage: xelto" "$work/wrong.txt" || fail "a wrong option prints no usage"
[ ! -e "$work/h1" ] || fail "--help or --version made files"

# ---- Data and settings, from another working folder (a replay plays to its end by itself) -------
printf '[button]\nshot=0\ndash=1\n[env]\nhis=0\ngamelv=1\n' >"$work/sim.ini"
(cd "$game" && ./xelto-sim --ini "$work/sim.ini" --frames 90 --input "$src/tests/scenarios/clear_rank1.txt" \
   --record "$work/game.xrp" 2>/dev/null)
[ -s "$work/game.xrp" ] || fail "no replay recorded"

# play_replay NAME [VAR=VALUE...]: plays the replay with the environment given, from /.
play_replay() {
  local name=$1
  shift
  (cd / && env -u XDG_CONFIG_HOME -u XDG_DATA_HOME SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
     XELTO_NO_MESSAGEBOX=1 "$@" timeout 60 "$xelto" --replay "$work/game.xrp") >"$work/$name.out" 2>"$work/$name.err" ||
    { cat "$work/$name.err"; fail "$name: exit status $?"; }
  if grep -v -e '^ALSA lib' "$work/$name.err" | grep -q .; then
    cat "$work/$name.err"
    fail "$name: unexpected text on standard error"
  fi
}

play_replay "xdg unset" HOME="$work/h2"
cmp -s "$work/h2/.config/xelto/Xelto.ini" "$src/data/Xelto.ini" || fail "xdg unset: ~/.config/xelto/Xelto.ini is not the default"
[ "$(stat -c %a "$work/h2/.config/xelto")" = 700 ] || fail "xdg unset: ~/.config/xelto is not rwx------"
echo "xdg unset: data found from /, ~/.config/xelto/Xelto.ini made from the default"

play_replay "xdg set" HOME="$work/h3" XDG_CONFIG_HOME="$work/cfg" XDG_DATA_HOME="$work/dat"
[ -f "$work/cfg/xelto/Xelto.ini" ] || fail "xdg set: no \$XDG_CONFIG_HOME/xelto/Xelto.ini"
[ ! -e "$work/h3" ] || fail "xdg set: files made in \$HOME"
echo "xdg set: \$XDG_CONFIG_HOME/xelto/Xelto.ini made, nothing in \$HOME"

printf '[button]\nshot=0\ndash=1\n[env]\nhis=5\ngamelv=1\n' >"$work/usr/games/Xelto.ini"
play_replay "portable" HOME="$work/h4"
[ ! -e "$work/h4" ] || fail "portable: files made in \$HOME although Xelto.ini lies beside the program"
rm "$work/usr/games/Xelto.ini"
echo "portable: Xelto.ini beside the program used, nothing in \$HOME"

# ---- The hi score written back into the XDG file: Esc Esc in a real window -----------------------
for tool in Xvfb xdotool; do command -v "$tool" >/dev/null || { echo "skipped the window part: no $tool"; exit 0; }; done
# Bounds that a build with the sanitizers on a loaded machine meets with room to spare.
wait_s=60
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq $((wait_s * 10))); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
sed -i 's/^his=.*/his=0007/' "$work/h2/.config/xelto/Xelto.ini"
(cd / && exec env -u SDL_VIDEODRIVER -u XDG_CONFIG_HOME -u XDG_DATA_HOME DISPLAY=":$(cat "$work/display")" \
   SDL_AUDIODRIVER=dummy XELTO_NO_MESSAGEBOX=1 HOME="$work/h2" "$xelto" 2>"$work/window.err") &
pid=$!
win=""
for _ in $(seq $((wait_s * 10))); do
  win=$(DISPLAY=":$(cat "$work/display")" xdotool search --name 'タイトル' 2>/dev/null | head -1 || true)
  [ -n "$win" ] && break
  kill -0 "$pid" 2>/dev/null || { cat "$work/window.err"; fail "xelto ended before its window showed"; }
  sleep 0.1
done
[ -n "$win" ] || fail "no window named タイトル within $wait_s s"
sleep 0.5
for _ in 1 2; do
  DISPLAY=":$(cat "$work/display")" xdotool key --window "$win" Escape
  sleep 0.3
done
for _ in $(seq $((wait_s * 10))); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the window still runs $wait_s s after Esc Esc"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" = 0 ] || { cat "$work/window.err"; fail "the window ended with status $status"; }
grep -q '^his=7$' "$work/h2/.config/xelto/Xelto.ini" || fail "the hi score was not written back into ~/.config/xelto/Xelto.ini"
echo "window: Esc Esc ended it, ~/.config/xelto/Xelto.ini holds his=7"
echo "installed layout: ok"
