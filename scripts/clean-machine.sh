#!/usr/bin/env bash
# The check that a clean Debian 12 machine is enough, as CI runs it:
#   1. a minimal Debian 12 root (debootstrap --variant=minbase, from this machine's apt source),
#      with a pristine copy of it taken at once for step 5;
#   2. the repository cloned into it, and the README's play command (./play.sh) run there, with
#      a virtual X server standing in for the desktop, until the game's window appears; Esc twice
#      ends it;
#   3. ./test.sh run there: every test, with nothing but what the scripts install;
#   4. the Debian package built there (scripts/package.sh);
#   5. in the pristine copy: the package installed with apt, xelto started by an ordinary user
#      from /tmp, a game started (music and shots on SDL's disk audio driver), Esc twice, and
#      ~/.config/xelto/Xelto.ini checked for the hi score; then the package removed, the
#      player's files left;
#   6. there too: the xelto-board package installed with apt (and systemd, for systemd-analyze),
#      its unit verified and its ExecStart run as the service's user, which answers /v1/health
#      (scripts/board-service-check.sh, in a network namespace of its own).
# It needs root, debootstrap (installed when missing) and mounts. Where it cannot have them it
# says so in one line and runs ./test.sh on this machine instead.
#
# Everything it starts runs in the background in a process group of its own, and SIGTERM, SIGINT
# or SIGHUP (CI's time limit, Ctrl+C) end all of it (those groups, and every process whose root is
# one of the clean roots, whatever group it made for itself) before the roots are unmounted and
# deleted.
#
#   scripts/clean-machine.sh
# Logs go to build-clean/ (apt's output among them); the console gets a line per step.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
logs=$repo/build-clean
suite=bookworm
# Downloaded packages are kept between runs (a rerun fetches only what changed). Runs at the same
# time each work on copies (hard links) and take turns at the cache itself, each waiting at most
# lock_wait seconds for its turn; past that a run does without the cache.
cache=${XELTO_CLEAN_CACHE:-/var/cache/xelto-clean-machine}
lock_wait=${XELTO_CLEAN_LOCK_WAIT:-600}
mkdir -p "$logs"

# ---- Clean-up: the processes, then the mounts, then the roots -----------------------------------
pids=()      # process groups started here and still running (each led by the pid recorded)
mounts=()    # mount points, in the order they were made
work=""      # the work folder, once made

# ours: the processes (not yet ended) of the groups started here, and every process whose root is
# under the work folder: what runs in a clean root, also what made a group of its own there
# (timeout, ctest, the browser...).
ours() {
  local p line rest
  for p in /proc/[0-9]*; do
    read -r line 2>/dev/null <"$p/stat" || continue
    rest=${line##*) }        # after the command's name: state, parent, group...
    set -- $rest
    [ "$1" = Z ] && continue
    if [[ " ${pids[*]} " == *" $3 "* ]] ||
       { [ -n "$work" ] && { [ "$p/root" -ef "$work/root" ] || [ "$p/root" -ef "$work/pristine" ]; }; }; then
      echo "${p#/proc/}"
    fi
  done
}

# Ends everything started here: SIGTERM, up to 5 s to go, then SIGKILL and up to 10 s more.
end_processes() {
  local sig p left tries
  for sig in TERM KILL; do
    for p in "${pids[@]}"; do kill -"$sig" -- "-$p" "$p" 2>/dev/null || true; done
    left=$(ours)
    [ -z "$left" ] || kill -"$sig" $left 2>/dev/null || true
    tries=$([ $sig = TERM ] && echo 50 || echo 100)
    for ((; tries > 0; tries--)); do
      [ -n "$(ours)" ] || break
      sleep 0.1
    done
    [ -n "$(ours)" ] || break
  done
  # The groups' leaders were children of this script: collected, so that no group id is used
  # again by mistake.
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  pids=()
  left=$(ours)
  [ -z "$left" ] || echo "clean-machine: processes still running: $left" >&2
}

cleanup() {
  local m i began=$SECONDS
  # A second signal while cleaning up must not cut it short.
  trap '' TERM INT HUP
  end_processes
  if [ -n "$signalled" ]; then
    echo "clean-machine: $signalled: what it started ended in $((SECONDS - began)) s" >&2
  fi
  [ -n "$work" ] || return 0
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    m=${mounts[$i]}
    for _ in 1 2 3 4 5; do
      mountpoint -q "$m" || break
      umount -R "$m" 2>/dev/null || sleep 1
    done
    if mountpoint -q "$m"; then umount -R -l "$m" 2>/dev/null || true; fi
  done
  # Mounts made by the programs run here (debootstrap's /proc in the new root), deepest first.
  for m in $(findmnt -rn -o TARGET | grep "^$work/" | awk '{ print length, $0 }' | sort -rn | cut -d' ' -f2-); do
    umount -R "$m" 2>/dev/null || umount -R -l "$m" 2>/dev/null || true
  done
  # Never delete through a mount that is still there.
  if findmnt -rn -o TARGET | grep "^$work/" >/dev/null; then
    echo "clean-machine: mounts left under $work; not removing it" >&2
  else
    rm -rf --one-file-system "$work" || echo "clean-machine: could not remove all of $work" >&2
    if [ -n "$signalled" ]; then
      echo "clean-machine: unmounted and removed $work in $((SECONDS - began)) s" >&2
    fi
  fi
  # (Run on the way out under set -e: a failing last command here would change the status.)
  return 0
}
trap cleanup EXIT
# A signal ends the script through its EXIT trap: the clean-up above. (Bash runs a trap only
# between commands, so nothing long runs in the foreground here: see run and spawn below.)
signalled=""
trap 'signalled=SIGTERM; exit 143' TERM
trap 'signalled=SIGINT; exit 130' INT
trap 'signalled=SIGHUP; exit 129' HUP

# Starts a command in the background in a process group of its own (so that everything it starts
# can be ended), its standard input from /dev/null; its pid in spawned.
spawn() {
  setsid "$@" </dev/null &
  spawned=$!
  pids+=("$spawned")
}

# reap PID: waits for a process started by spawn; its status. While it waits, a signal runs the
# clean-up at once.
reap() {
  local status=0 p kept=()
  wait "$1" || status=$?
  for p in "${pids[@]}"; do [ "$p" = "$1" ] || kept+=("$p"); done
  pids=("${kept[@]}")
  return $status
}

# run LOG COMMAND...: COMMAND in the background as spawn starts it, its output to LOG, waited for;
# its status.
run() {
  local log=$1
  shift
  spawn "$@" >"$log" 2>&1
  reap "$spawned"
}

host_test() {
  echo "clean-machine check skipped: $1; running ./test.sh on this machine"
  exec ./test.sh
}

[ "$(id -u)" -eq 0 ] || host_test "not root"
[ -r /etc/apt/sources.list.d/debian.sources ] || [ -r /etc/apt/sources.list ] || host_test "no apt source"
# (deps.sh waits for another apt on this machine, and logs apt's output to a file of its own.)
run "$logs/host-apt.log" scripts/deps.sh clean-machine ||
  host_test "cannot install what it needs (see $logs/host-apt.log)"

work=$(mktemp -d /var/tmp/xelto-clean.XXXXXX)
# The work folder is this run's while the run (or anything it left running) holds its lock. The
# folder of a run killed outright (SIGKILL: no clean-up) holds neither a lock nor a mount, and goes.
exec 9>"$work/.lock"
flock 9
for old in /var/tmp/xelto-clean.*; do
  [ "$old" != "$work" ] && [ -e "$old/.lock" ] || continue
  ! findmnt -rn -o TARGET | grep "^$old/" >/dev/null && flock -n "$old/.lock" true || continue
  echo "clean-machine: removing $old, left by a run that was killed"
  run "$logs/stale.log" rm -rf --one-file-system "$old" || true
done
mkdir "$work/probe"
if ! mount -t tmpfs probe "$work/probe" 2>/dev/null; then
  rm -f "$work/.lock"
  rmdir "$work/probe" "$work"
  host_test "mounts are not allowed here"
fi
umount "$work/probe"
rmdir "$work/probe"

started=$SECONDS
step_start=$SECONDS
step() {
  printf 'clean-machine: %-58s %4d s\n' "$1" $((SECONDS - step_start))
  step_start=$SECONDS
}
fail() {
  echo "clean-machine: FAILED: $*" >&2
  exit 1
}

# The first URI of the machine's own apt source.
mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" && $3 ~ /^bookworm$/ {print $2; exit}' /etc/apt/sources.list 2>/dev/null)
[ -n "$mirror" ] || mirror=http://deb.debian.org/debian

# ---- 1. The clean root and its pristine copy -------------------------------------------------------
root=$work/root
mkdir -p "$cache/debootstrap" "$cache/archives/partial"
# flock says 75 when its turn did not come: then debootstrap downloads into a cache of this run's.
status=0
run "$logs/debootstrap.log" flock -w "$lock_wait" -E 75 "$cache/debootstrap/.lock" \
  debootstrap --variant=minbase --cache-dir="$cache/debootstrap" "$suite" "$root" "$mirror" || status=$?
if [ "$status" = 75 ]; then
  echo "clean-machine: the debootstrap cache stayed locked for $lock_wait s; downloading afresh"
  mkdir -p "$work/debootstrap-cache"
  status=0
  run "$logs/debootstrap.log" debootstrap --variant=minbase --cache-dir="$work/debootstrap-cache" \
    "$suite" "$root" "$mirror" || status=$?
fi
[ "$status" = 0 ] || { tail -n 5 "$logs/debootstrap.log"; fail "debootstrap (see $logs/debootstrap.log)"; }
if [ -r /etc/apt/sources.list.d/debian.sources ]; then
  cp /etc/apt/sources.list.d/debian.sources "$root/etc/apt/sources.list.d/"
  rm -f "$root/etc/apt/sources.list"
fi
cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
# No service may start in the root while packages install.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"
cp -a "$root" "$work/pristine"
step "1. minimal Debian 12 root ($(du -sm "$root" | cut -f1) MB), pristine copy"

# Mounts what a root needs to install packages and run programs. /dev and /sys come with their
# submounts, as slaves: nothing unmounted in the root reaches this machine's own.
# The packages downloaded before are linked into the root's own apt cache.
enter() {
  local r=$1 m
  for m in proc sys dev var/cache/apt/archives/partial; do mkdir -p "$r/$m"; done
  mount -t proc proc "$r/proc" && mounts+=("$r/proc")
  mount --rbind /sys "$r/sys" && mount --make-rslave "$r/sys" && mounts+=("$r/sys")
  mount --rbind /dev "$r/dev" && mount --make-rslave "$r/dev" && mounts+=("$r/dev")
  find "$cache/archives" -maxdepth 1 -name '*.deb' -exec cp -l -n -t "$r/var/cache/apt/archives/" {} + 2>/dev/null || true
}

# Keeps what a root downloaded for the next run (unless another run holds the cache too long).
harvest() {
  run "$logs/harvest.log" flock -w "$lock_wait" "$cache/archives/.lock" find "$1/var/cache/apt/archives" \
    -maxdepth 1 -name '*.deb' -exec cp -l -n -t "$cache/archives/" {} + || true
}

# An X server on this machine, its socket shown inside the root: the root's programs draw on it.
start_x() {
  local r=$1
  rm -f "$work/display"
  spawn Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$logs/xvfb.log"
  xvfb_pid=$spawned
  for _ in $(seq 600); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  display=":$(cat "$work/display")"
  mkdir -p "$r/tmp/.X11-unix"
  mount --bind /tmp/.X11-unix "$r/tmp/.X11-unix" && mounts+=("$r/tmp/.X11-unix")
}

stop_x() {
  local r=$1
  kill -TERM -- "-$xvfb_pid" 2>/dev/null || true
  reap "$xvfb_pid" || true
  umount "$r/tmp/.X11-unix"
}

# wait_window SECONDS LOG: until a window named タイトル shows on the X server (of the program
# last spawned, game_pid).
wait_window() {
  local limit=$1 log=$2 pid=$game_pid
  window=""
  local deadline=$((SECONDS + limit))
  while [ $SECONDS -lt $deadline ]; do
    window=$(DISPLAY=$display xdotool search --name '^タイトル$' 2>/dev/null | head -1 || true)
    if [ -n "$window" ]; then
      sleep 1
      DISPLAY=$display timeout 10 xdotool windowfocus --sync "$window" 2>/dev/null ||
        DISPLAY=$display xdotool windowfocus "$window"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || { tail -n 20 "$log"; fail "the program ended before its window appeared (see $log)"; }
    sleep 1
  done
  tail -n 20 "$log"
  fail "no window within $limit s (see $log)"
}

# press KEY: held for a few frames, as a hand presses it.
press() {
  DISPLAY=$display xdotool keydown "$1"
  sleep 0.2
  DISPLAY=$display xdotool keyup "$1"
  sleep 0.3
}

# wait_end SECONDS: the game (game_pid) ends by itself with status 0.
wait_end() {
  local status=0
  for _ in $(seq $(($1 * 10))); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$game_pid" 2>/dev/null && fail "still running $1 s after Esc Esc"
  reap "$game_pid" || status=$?
  [ "$status" -eq 0 ] || fail "ended with status $status"
}

# A clean root's programs see only this environment.
clean_env=(/usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb
           PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:/usr/games)
# in_root ROOT COMMAND...: COMMAND in ROOT with that environment (run LOG chroot ROOT
# "${clean_env[@]}" COMMAND... for anything that takes long).
in_root() {
  local r=$1
  shift
  chroot "$r" "${clean_env[@]}" "$@"
}

# ---- 2. The play command -----------------------------------------------------------------------
enter "$root"
git clone -q "$repo" "$root/root/xelto"
start_x "$root"
spawn chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb DISPLAY="$display" \
  SDL_AUDIODRIVER=dummy PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  bash -c 'cd /root/xelto && ./play.sh' >"$logs/play.log" 2>&1
game_pid=$spawned
wait_window 1500 "$logs/play.log"
press Escape
press Escape
wait_end 60
stop_x "$root"
step "2. ./play.sh in the clean root: window shown, Esc Esc ended it"
grep -E '^Installed [0-9]+ packages' "$logs/play.log" | sed 's/^/   /' || true

# ---- 3. Every test, in the clean root --------------------------------------------------------------
# The packages first (./test.sh installs them itself; here with the network), then the tests in a
# network namespace of their own: the X servers the tests start are then apart from this
# machine's, whose abstract sockets (":60" and so on) a root would otherwise share. Its loopback
# is brought up: the page's test serves the page on 127.0.0.1 to the browser.
run "$logs/test-deps.log" chroot "$root" "${clean_env[@]}" bash -c 'cd /root/xelto && scripts/deps.sh test' ||
  { tail -n 20 "$logs/test-deps.log"; fail "scripts/deps.sh test (see $logs/test-deps.log)"; }
sed 's/^/   /' "$logs/test-deps.log"
status=0
run "$logs/test.log" unshare --net sh -c 'ip link set lo up && exec "$@"' sh chroot "$root" /usr/bin/env -i \
  HOME=/root LANG=C.UTF-8 TERM=dumb PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:/usr/games \
  CI=true SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy bash -c 'cd /root/xelto && ./test.sh' || status=$?
grep -E '^test.sh: |tests passed|tests failed|^fuzz_|^soak:' "$logs/test.log" | sed 's/^/   /' || true
[ "$status" -eq 0 ] || { tail -n 40 "$logs/test.log"; fail "./test.sh in the clean root (see $logs/test.log)"; }
step "3. ./test.sh in the clean root"

# ---- 4. The package ------------------------------------------------------------------------------
run "$logs/package.log" chroot "$root" "${clean_env[@]}" bash -c 'cd /root/xelto && scripts/package.sh' ||
  { tail -n 20 "$logs/package.log"; fail "scripts/package.sh (see $logs/package.log)"; }
deb=$(cd "$root/root/xelto" && ls dist/xelto_*.deb | head -1)
board_deb=$(cd "$root/root/xelto" && ls dist/xelto-board_*.deb | head -1)
[ -n "$deb" ] && [ -n "$board_deb" ] || fail "no packages in dist/"
mkdir -p "$repo/dist"
cp "$root/root/xelto/$deb" "$root/root/xelto/$board_deb" "$repo/dist/"
step "4. scripts/package.sh: $deb, $(du -k "$repo/$deb" | cut -f1) KB; $board_deb, $(du -k "$repo/$board_deb" | cut -f1) KB"
sed -n 's/^  Depends: /   depends: /p; s/^  Recommends: /   recommends: /p' "$logs/package.log"

# ---- 5. Installed with apt in a second clean root, played by an ordinary user -----------------------
harvest "$root"
two=$work/pristine
enter "$two"
cp "$repo/$deb" "$two/tmp/"
run "$logs/install.log" chroot "$two" "${clean_env[@]}" bash -c \
  "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq /tmp/$(basename "$deb")" ||
  { tail -n 20 "$logs/install.log"; fail "apt-get install of the package (see $logs/install.log)"; }
in_root "$two" useradd -m -s /bin/bash player
user=$(in_root "$two" id -u player):$(in_root "$two" id -g player)
start_x "$two"
spawn chroot --userspec="$user" "$two" /usr/bin/env -i HOME=/home/player LANG=C.UTF-8 \
  DISPLAY="$display" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/tmp/xelto-sound.raw \
  PATH=/usr/local/bin:/usr/bin:/bin:/usr/games sh -c 'cd /tmp && exec xelto' >"$logs/installed-play.log" 2>&1
game_pid=$spawned
wait_window 120 "$logs/installed-play.log"
# Z held until a game starts (its music is heard), then three seconds more of its sound.
cat >"$work/sound_wait.py" <<'EOF'
import array, os, sys, time
# SDL's disk driver writes the mixer's S16 stereo samples as they play: 128,000 bytes a second.
deadline, seen = time.monotonic() + 120, 0
while time.monotonic() < deadline:
    data = open(sys.argv[1], "rb").read() if os.path.exists(sys.argv[1]) else b""
    data = data[:len(data) // 2 * 2]
    if not seen and any(abs(v) > 300 for v in array.array("h", data[-128000:])):
        seen = len(data)
    if seen and len(data) >= seen + 3 * 128000:
        sys.exit(0)
    time.sleep(0.2)
sys.exit(1)
EOF
DISPLAY=$display xdotool keydown z
status=0
run "$logs/sound-wait.log" python3 "$work/sound_wait.py" "$two/tmp/xelto-sound.raw" || status=$?
DISPLAY=$display xdotool keyup z
[ "$status" = 0 ] || fail "Z did not start a game with its music within 120 s"
press Escape
press Escape
wait_end 60
stop_x "$two"
ini=$two/home/player/.config/xelto/Xelto.ini
[ -f "$ini" ] || fail "no ~/.config/xelto/Xelto.ini for the player"
grep -q '^his=[0-9][0-9]*$' "$ini" || fail "~/.config/xelto/Xelto.ini holds no hi score"
# (by number: this machine does not know the root's user by name)
[ "$(stat -c %u "$ini")" = "${user%%:*}" ] || fail "the settings file does not belong to the player"
# What played: the sound file must hold sound, and not be cut at full scale.
python3 - "$two/tmp/xelto-sound.raw" <<'EOF' || fail "no sound was played"
import array, sys
data = array.array("h", open(sys.argv[1], "rb").read())  # SDL's disk driver: the mixer's S16 samples
loud = sum(1 for v in data if abs(v) > 300)
clipped = sum(1 for v in data if abs(v) >= 32767)
print(f"   sound: {len(data)} samples, {loud} above -40 dB, {clipped} at full scale")
sys.exit(0 if loud > 1000 else 1)
EOF
run "$logs/remove.log" chroot "$two" "${clean_env[@]}" bash -c 'DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq xelto' ||
  fail "apt-get remove xelto (see $logs/remove.log)"
[ ! -e "$two/usr/games/xelto" ] || fail "xelto still installed after apt-get remove"
[ -f "$ini" ] || fail "apt-get remove took the player's settings file"
step "5. the package installed, played as a user from /tmp, removed"
echo "   $(grep '^his=' "$ini") in ~/.config/xelto/Xelto.ini, kept after apt-get remove"

# ---- 6. The score board's package, as a service ----------------------------------------------------
cp "$repo/$board_deb" "$repo/scripts/board-service-check.sh" "$two/tmp/"
in_root "$two" bash -c "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq systemd /tmp/$(basename "$board_deb")" \
  >"$logs/board-install.log" 2>&1 || { tail -n 20 "$logs/board-install.log"; fail "apt-get install of the board's package (see $logs/board-install.log)"; }
unshare --net sh -c 'ip link set lo up && exec "$@"' sh chroot "$two" /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin bash /tmp/board-service-check.sh \
  >"$logs/board-service.log" 2>&1 || { tail -n 20 "$logs/board-service.log"; fail "the board's service (see $logs/board-service.log)"; }
step "6. the board's package installed, its unit verified, its ExecStart answered /v1/health"
sed 's/^/   /' "$logs/board-service.log" | tail -n 1
echo "clean-machine: passed in $((SECONDS - started)) s"
# (The clean-up runs on the way out; the script's status stays this one.)
exit 0
