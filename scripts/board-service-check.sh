#!/usr/bin/env bash
# Run inside a root where the xelto-board package is installed (as root, in a network namespace
# of its own: the board listens on 127.0.0.1:8080): systemd-analyze verify on the installed unit,
# then the unit's ExecStart run as the unit's User, as systemd would start it, answers
# /v1/health; SIGTERM stops it. scripts/clean-machine.sh runs it in its clean root.
#   scripts/board-service-check.sh
set -euo pipefail
unit=/usr/lib/systemd/system/xelto-board.service
[ -f "$unit" ] || unit=/lib/systemd/system/xelto-board.service
systemd-analyze verify --man=no "$unit"
field() { sed -n "s/^$1=//p" "$unit"; }
user=$(field User)
state=/var/lib/$(field StateDirectory)
read -r -a start <<<"$(field ExecStart)"
[ "$(stat -c %U "$state")" = "$user" ] || { echo "FAIL: $state does not belong to $user"; exit 1; }
log=$(mktemp)
cd "$(field WorkingDirectory)"
setpriv --reuid="$user" --regid="$user" --init-groups --no-new-privs -- "${start[@]}" >"$log" 2>&1 &
pid=$!
trap 'kill -KILL $pid 2>/dev/null || true' EXIT
for _ in $(seq 100); do grep -q "listening on" "$log" && break; sleep 0.1; done
grep -q "listening on http://127.0.0.1:8080/" "$log" || { cat "$log"; echo "FAIL: not listening"; exit 1; }
exec 3<>/dev/tcp/127.0.0.1/8080
printf 'GET /v1/health HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' >&3
answer=$(cat <&3)
exec 3<&-
grep -q '^HTTP/1.1 200' <<<"$answer" && grep -q '"ok":true' <<<"$answer" ||
  { echo "$answer"; cat "$log"; echo "FAIL: /v1/health"; exit 1; }
kill -TERM $pid
wait $pid || { cat "$log"; echo "FAIL: the board did not end with status 0 on SIGTERM"; exit 1; }
trap - EXIT
[ "$(stat -c %U "$state/board.db")" = "$user" ] || { echo "FAIL: the database is not $user's"; exit 1; }
echo "xelto-board: the unit verifies; run as $user it answered /v1/health: $(tail -n 1 <<<"$answer")"
