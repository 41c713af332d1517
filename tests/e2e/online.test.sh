#!/usr/bin/env bash
# Online play in the real window, on a private X server (Xvfb), with the real xelto-board on
# 127.0.0.1 and a SQLite file:
#   1. the board down: a game played in the window (started, then R) waits in the outbox, and
#      the title says it is kept for the next start;
#   2. the board up: at the next start the outbox's games go out, the committed rank-3 clear
#      among them (put in the outbox as a game of an earlier run), the board verifies and lists
#      it, and the title shows its place; the outbox is empty;
#   3. the theatre's list turns to the board's (Tab): its entries are listed, and the clear,
#      downloaded and checked, plays with the theatre's keys to its recorded final state;
#   4. the daily game: with the board down, --daily plays the date's own (XELTO_TODAY), kept as
#      the day's best here; with the board up, F4 on the title plays the board's, and it is
#      placed on that day's board;
#   5. https://: through a TLS front of the test's own (tls_front.py, a certificate made by
#      openssl), a game in the outbox is placed when the certificate is trusted (SSL_CERT_FILE)
#      and kept, unsent, when it is not;
#   6. the options' Online page: a name typed there is written into [online], the token left out.
# Usage: online.test.sh GAME_DIR SOURCE_DIR
set -euo pipefail

GAME_DIR=$(cd "$1" && pwd)
SRC=$(cd "$2" && pwd)
HERE=$SRC/tests/e2e
ART=$(dirname "$GAME_DIR")/e2e-artifacts/online
SIM=$GAME_DIR/xelto-sim
BOARD=$GAME_DIR/xelto-board
SCREEN_W=640
SCREEN_H=480
PLAY_FRAMES=0
[ -x "$BOARD" ] || { echo "xelto-board is not built here: skipped"; exit 77; }

source "$HERE/window_lib.sh"
BOARD_PID=""
TLS_PID=""
trap 'kill $BOARD_PID $TLS_PID 2>/dev/null || true; cleanup' EXIT

# A port on 127.0.0.1 that nothing listens on now; the board takes it in part 2.
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
SERVER=http://127.0.0.1:$PORT

DIR=$(make_folder game)
write_ini "$DIR/Xelto.ini"
printf '[online]\nserver=%s\nname=E2E\n' "$SERVER" >>"$DIR/Xelto.ini"

start_board() {
  "$BOARD" --listen "127.0.0.1:$PORT" --db "$WORK/board.sqlite" --workers 2 --data "$GAME_DIR" \
    >"$ART/board.log" 2>&1 &
  BOARD_PID=$!
  wait_for $WAIT_S grep -q "listening on $SERVER/" "$ART/board.log" ||
    { cat "$ART/board.log"; fail "xelto-board did not listen on $SERVER within $WAIT_S s"; }
}
said() { grep -q "$2" "$ART/$1.stderr"; }
outbox_count() { find "$DIR/outbox" -maxdepth 1 -name '*.xrp' 2>/dev/null | wc -l; }

start_xvfb
start_wm

# ---- 1: the board down ---------------------------------------------------------------------------
step "a game played while the board is down"
start_game "$DIR" down
wait_for $WAIT_S settled down-title || fail "the title did not hold still"
hold_until_changes down-play z
sleep 1
press r
wait_for $WAIT_S said down "KEPT TO SEND AT THE NEXT START" ||
  { cat "$ART/down.stderr"; fail "the game was not kept for the next start"; }
grep "xelto: online:" "$ART/down.stderr"
[ "$(outbox_count)" = 1 ] || fail "the outbox holds $(outbox_count) games, not 1"
quit down

step "the daily game without the board"
start_game "$DIR" daily-down XELTO_TODAY=2026-12-18 -- --daily
wait_for $WAIT_S said daily-down "the daily game of 2026-12-18: rank 14, seed 3581961789$" ||
  { cat "$ART/daily-down.stderr"; fail "--daily did not play the date's own game"; }
sleep 1
press r
wait_for $WAIT_S said daily-down "TODAY'S BEST HERE" || { cat "$ART/daily-down.stderr"; fail "no daily best"; }
grep -q '^best=2026-12-18 ' "$DIR/Xelto.ini" || fail "the day's best was not kept: $(grep best "$DIR/Xelto.ini")"
[ "$(outbox_count)" = 1 ] || fail "the date's own daily game went into the outbox"
quit daily-down

# ---- 2: the next start, the board up -------------------------------------------------------------
step "the next start sends the outbox, a clear among it"
# The committed clear (the demo the build records from it) as a game of an earlier run.
cp "$GAME_DIR/data/demo.xrp" "$DIR/outbox/20260101-000000-000000.xrp"
verdict=$(cd "$GAME_DIR" && ./xelto-verify "$GAME_DIR/data/demo.xrp")
final=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["final"])' "$verdict")
score=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["score"])' "$verdict")
echo "the clear: score $score, final state $final"
start_board
start_game "$DIR" up
wait_for $WAIT_S said up "PLACED 1ST ON RANK 3" ||
  { cat "$ART/up.stderr" "$ART/board.log"; fail "the clear was not placed first on rank 3"; }
grep "xelto: online:" "$ART/up.stderr"
placed_line() { grab online-placed && [ "$(convert "$ART/online-placed.png" -crop 320x30+0+120 +repage -format '%[fx:maxima]' info:)" != 0 ]; }
wait_for $WAIT_S placed_line || fail "the title shows no line of the place"
# (The count is taken anew at each try: a "$(...)" in wait_for's arguments would be taken once.)
outbox_empty() { [ "$(outbox_count)" = 0 ]; }
wait_for $WAIT_S outbox_empty || fail "the outbox still holds $(outbox_count) games"
top=$(python3 - "$SERVER" <<'EOF'
import json, sys, urllib.request
print(json.dumps(json.load(urllib.request.urlopen(sys.argv[1] + "/v1/top?rank=3&n=10", timeout=30))))
EOF
)
echo "the board's rank 3: $top"
python3 -c 'import json,sys; e=json.loads(sys.argv[1])["entries"][0]; sys.exit(not (e["player"]=="E2E" and e["score"]==int(sys.argv[2])))' \
  "$top" "$score" || fail "the board's rank 3 does not list E2E's clear first"
grep -q '^token=' "$DIR/Xelto.ini" || fail "the token the board issued was not kept"

# ---- 3: the board's list in the theatre -----------------------------------------------------------
step "the board's list in the theatre"
press Right
press Right
wait_for $WAIT_S settled list-title || fail "the title did not hold still"
press F3
wait_for $WAIT_S panel_changes kept-list "$ART/list-title.png" || fail "F3 did not show the list"
press Tab
sleep 0.5
rows() { [ "$(convert "$ART/$1.png" -crop 240x8+40+56 +repage -format '%[fx:maxima]' info:)" != 0 ]; }
board_rows() { grab online-list && rows online-list; }
wait_for $WAIT_S board_rows || fail "the board's list shows no entries ($ART/online-list.png)"
press Return
wait_for $WAIT_S panel_changes online-play "$ART/online-list.png" || fail "the board's replay did not play"
# Fast, and most of it skipped with the theatre's seek (five seconds a press), so that a build
# with the sanitizers plays the rest in time.
press Tab
for _ in $(seq 30); do xdotool key Right; sleep 0.05; done
wait_for 240 said up "the board's replay played to its end" ||
  fail "the board's replay did not play to its end"
got=$(sed -n "s/.*the board's replay played to its end, state \([0-9a-f]*\).*/\1/p" "$ART/up.stderr")
echo "played to its end: state $got (recorded $final)"
[ "$got" = "$final" ] || fail "the board's replay ended in state $got, not $final"
press Escape
sleep 0.5

step "the board's daily game"
press F4
wait_for $WAIT_S said up "the daily game of .*, from the board$" ||
  { cat "$ART/up.stderr"; fail "F4 did not play the board's daily game"; }
sleep 1
press r
wait_for $WAIT_S said up "ON THE DAILY BOARD" ||
  { cat "$ART/up.stderr" "$ART/board.log"; fail "the daily game was not placed on the day's board"; }
grep "xelto: online:" "$ART/up.stderr"
quit up

# ---- 5: https:// -----------------------------------------------------------------------------------
step "https:// through a TLS front"
command -v openssl >/dev/null || fail "missing tool: openssl (scripts/deps.sh test)"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$WORK/key.pem" -out "$WORK/cert.pem" -days 2 \
  -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2>"$ART/openssl.log" || fail "openssl req"
python3 "$HERE/tls_front.py" "$WORK/cert.pem" "$WORK/key.pem" "$PORT" "$WORK/tls.port" \
  >"$ART/tls_front.log" 2>&1 &
TLS_PID=$!
wait_for $WAIT_S test -s "$WORK/tls.port" || fail "the TLS front did not start"
TLS=$(make_folder tls)
write_ini "$TLS/Xelto.ini"
printf '[online]\nserver=https://127.0.0.1:%s\nname=OVER-TLS\n' "$(cat "$WORK/tls.port")" >>"$TLS/Xelto.ini"
# A short game of the game's own seed, 10 s long, recorded by xelto-sim.
head -n 602 "$SRC/tests/scenarios/clear_rank3.txt" >"$WORK/short.txt"
echo "0 0 0 82" >>"$WORK/short.txt"  # R: back to the title, the game over
cp "$TLS/Xelto.ini" "$WORK/sim.ini"
mkdir -p "$TLS/outbox"
(cd "$GAME_DIR" && "$SIM" --ini "$WORK/sim.ini" --frames 605 --input "$WORK/short.txt" \
   --record "$TLS/outbox/20260102-000000-000000.xrp") >/dev/null || fail "xelto-sim --record"
outbox_in() { find "$1/outbox" -maxdepth 1 -name '*.xrp' | wc -l; }
start_game "$TLS" tls-untrusted SSL_CERT_FILE=/nonexistent
wait_for $WAIT_S said tls-untrusted "KEPT TO SEND AT THE NEXT START" ||
  { cat "$ART/tls-untrusted.stderr"; fail "a certificate nobody trusts was taken"; }
grep "xelto: online:" "$ART/tls-untrusted.stderr"
[ "$(outbox_in "$TLS")" = 1 ] || fail "the game left the outbox unsent"
quit tls-untrusted
start_game "$TLS" tls SSL_CERT_FILE="$WORK/cert.pem"
wait_for $WAIT_S said tls "PLACED .* ON RANK" ||
  { cat "$ART/tls.stderr" "$ART/tls_front.log"; fail "the game was not placed over https://"; }
grep "xelto: online:" "$ART/tls.stderr"
outbox_empty_in() { [ "$(outbox_in "$1")" = 0 ]; }
wait_for $WAIT_S outbox_empty_in "$TLS" || fail "the outbox still holds the game sent"
quit tls

# ---- 6: the options' Online page -------------------------------------------------------------------
step "the options' Online page"
start_game "$DIR" options
wait_for $WAIT_S settled options-title || fail "the title did not hold still"
press F1
wait_for $WAIT_S panel_changes options "$ART/options-title.png" || fail "F1 did not open the options"
for k in Up Up Up Up; do press $k; done
press Return
sleep 0.5
grab options-online
press Down
press Return
sleep 0.3
for k in BackSpace BackSpace BackSpace p l a y e r minus 2; do press $k; done
press Return
sleep 0.3
grab options-online-named
press Escape
sleep 0.3
press Escape
sleep 0.3
grep -q '^name=PLAYER-2$' "$DIR/Xelto.ini" || { cat "$DIR/Xelto.ini"; fail "the name typed was not saved"; }
grep -q '^token=$' "$DIR/Xelto.ini" || fail "a new name kept the old name's token"
echo "the name typed on the Online page is saved; the old name's token is cleared"
quit options
echo "PASS"
