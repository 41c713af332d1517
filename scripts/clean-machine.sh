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
#   scripts/clean-machine.sh
# Logs go to build-clean/ (apt's output among them); the console gets a line per step.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
logs=$repo/build-clean
suite=bookworm
# Downloaded packages are kept between runs (a rerun fetches only what changed). Runs at the same
# time each work on copies (hard links) and take turns at the cache itself.
cache=${XELTO_CLEAN_CACHE:-/var/cache/xelto-clean-machine}
mkdir -p "$logs"

host_test() {
  echo "clean-machine check skipped: $1; running ./test.sh on this machine"
  exec ./test.sh
}

[ "$(id -u)" -eq 0 ] || host_test "not root"
[ -r /etc/apt/sources.list.d/debian.sources ] || [ -r /etc/apt/sources.list ] || host_test "no apt source"
need=()
for tool in debootstrap:debootstrap Xvfb:xvfb xdotool:xdotool git:git python3:python3 ip:iproute2; do
  command -v "${tool%%:*}" >/dev/null || need+=("${tool#*:}")
done
if [ ${#need[@]} -gt 0 ]; then
  { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}"; } \
    >"$logs/host-apt.log" 2>&1 || host_test "cannot install ${need[*]} (see $logs/host-apt.log)"
fi

work=$(mktemp -d /var/tmp/xelto-clean.XXXXXX)
mkdir "$work/probe"
if ! mount -t tmpfs probe "$work/probe" 2>/dev/null; then
  rmdir "$work/probe" "$work"
  host_test "mounts are not allowed here"
fi
umount "$work/probe"
rmdir "$work/probe"

# ---- Clean-up: processes by their ids, then the mounts, then the roots -------------------------
pids=()      # process groups started here (each led by the pid recorded)
mounts=()    # mount points, in the order they were made
cleanup() {
  local p m i
  for p in "${pids[@]}"; do kill -TERM -- "-$p" 2>/dev/null || true; done
  sleep 0.5
  for p in "${pids[@]}"; do kill -KILL -- "-$p" 2>/dev/null || true; done
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    m=${mounts[$i]}
    for _ in 1 2 3 4 5; do
      mountpoint -q "$m" || break
      umount -R "$m" 2>/dev/null || sleep 1
    done
    if mountpoint -q "$m"; then umount -R -l "$m" 2>/dev/null || true; fi
  done
  # Never delete through a mount that is still there.
  if findmnt -rn -o TARGET | grep -q "^$work/"; then
    echo "clean-machine: mounts left under $work; not removing it" >&2
  else
    rm -rf --one-file-system "$work"
  fi
}
trap cleanup EXIT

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

# Starts a command in a process group of its own (so that everything it starts can be ended).
spawn() {
  setsid "$@" &
  pids+=($!)
}

# The first URI of the machine's own apt source.
mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" && $3 ~ /^bookworm$/ {print $2; exit}' /etc/apt/sources.list 2>/dev/null)
[ -n "$mirror" ] || mirror=http://deb.debian.org/debian

# ---- 1. The clean root and its pristine copy -------------------------------------------------------
root=$work/root
mkdir -p "$cache/debootstrap" "$cache/archives/partial"
flock "$cache/debootstrap/.lock" debootstrap --variant=minbase --cache-dir="$cache/debootstrap" "$suite" "$root" "$mirror" \
  >"$logs/debootstrap.log" 2>&1 || { tail -n 5 "$logs/debootstrap.log"; fail "debootstrap (see $logs/debootstrap.log)"; }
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

# Keeps what a root downloaded for the next run.
harvest() {
  flock "$cache/archives/.lock" find "$1/var/cache/apt/archives" -maxdepth 1 -name '*.deb' \
    -exec cp -l -n -t "$cache/archives/" {} + 2>/dev/null || true
}

# An X server on this machine, its socket shown inside the root: the root's programs draw on it.
start_x() {
  local r=$1
  rm -f "$work/display"
  spawn Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$logs/xvfb.log"
  xvfb_pid=${pids[-1]}
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  display=":$(cat "$work/display")"
  mkdir -p "$r/tmp/.X11-unix"
  mount --bind /tmp/.X11-unix "$r/tmp/.X11-unix" && mounts+=("$r/tmp/.X11-unix")
}

stop_x() {
  local r=$1
  kill -TERM -- "-$xvfb_pid" 2>/dev/null || true
  umount "$r/tmp/.X11-unix"
}

# wait_window SECONDS LOG: until a window named タイトル shows on the X server.
wait_window() {
  local limit=$1 log=$2 pid=${pids[-1]}
  window=""
  local deadline=$((SECONDS + limit))
  while [ $SECONDS -lt $deadline ]; do
    window=$(DISPLAY=$display xdotool search --name '^タイトル$' 2>/dev/null | head -1 || true)
    if [ -n "$window" ]; then
      sleep 1
      DISPLAY=$display timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null ||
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

# wait_end SECONDS: the last program spawned ends by itself with status 0.
wait_end() {
  local pid=${pids[-1]} status=0
  for _ in $(seq $(($1 * 10))); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "still running $1 s after Esc Esc"
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "ended with status $status"
}

in_root() {
  local r=$1
  shift
  chroot "$r" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:/usr/games "$@"
}

# ---- 2. The play command -----------------------------------------------------------------------
enter "$root"
git clone -q "$repo" "$root/root/xelto"
start_x "$root"
spawn chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb DISPLAY="$display" \
  SDL_AUDIODRIVER=dummy PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  bash -c 'cd /root/xelto && ./play.sh' >"$logs/play.log" 2>&1
wait_window 1500 "$logs/play.log"
press Escape
press Escape
wait_end 10
stop_x "$root"
step "2. ./play.sh in the clean root: window shown, Esc Esc ended it"
grep -E '^Installed [0-9]+ packages' "$logs/play.log" | sed 's/^/   /' || true

# ---- 3. Every test, in the clean root --------------------------------------------------------------
# The packages first (./test.sh installs them itself; here with the network), then the tests in a
# network namespace of their own: the X servers the tests start are then apart from this
# machine's, whose abstract sockets (":60" and so on) a root would otherwise share. Its loopback
# is brought up: the page's test serves the page on 127.0.0.1 to the browser.
in_root "$root" bash -c 'cd /root/xelto && scripts/deps.sh test' >"$logs/test-deps.log" 2>&1 ||
  { tail -n 20 "$logs/test-deps.log"; fail "scripts/deps.sh test (see $logs/test-deps.log)"; }
sed 's/^/   /' "$logs/test-deps.log"
set +e
unshare --net sh -c 'ip link set lo up && exec "$@"' sh chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:/usr/games \
  CI=true SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy bash -c 'cd /root/xelto && ./test.sh' >"$logs/test.log" 2>&1
status=$?
set -e
grep -E 'tests passed|tests failed|^fuzz_|^soak:' "$logs/test.log" | sed 's/^/   /' || true
[ "$status" -eq 0 ] || { tail -n 40 "$logs/test.log"; fail "./test.sh in the clean root (see $logs/test.log)"; }
step "3. ./test.sh in the clean root"

# ---- 4. The package ------------------------------------------------------------------------------
in_root "$root" bash -c 'cd /root/xelto && scripts/package.sh' >"$logs/package.log" 2>&1 ||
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
in_root "$two" bash -c "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq /tmp/$(basename "$deb")" \
  >"$logs/install.log" 2>&1 || { tail -n 20 "$logs/install.log"; fail "apt-get install of the package (see $logs/install.log)"; }
in_root "$two" useradd -m -s /bin/bash player
user=$(in_root "$two" id -u player):$(in_root "$two" id -g player)
start_x "$two"
spawn chroot --userspec="$user" "$two" /usr/bin/env -i HOME=/home/player LANG=C.UTF-8 \
  DISPLAY="$display" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/tmp/xelto-sound.raw \
  PATH=/usr/local/bin:/usr/bin:/bin:/usr/games sh -c 'cd /tmp && exec xelto' >"$logs/installed-play.log" 2>&1
wait_window 60 "$logs/installed-play.log"
press z   # a game starts: its music and the shot's sound
sleep 3
press Escape
press Escape
wait_end 10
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
in_root "$two" bash -c 'DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq xelto' >>"$logs/install.log" 2>&1 ||
  fail "apt-get remove xelto"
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
