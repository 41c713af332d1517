#!/usr/bin/env bash
# Installs the Debian 12 packages that a command needs, only those that are missing; apt's output
# goes to a log file of this run's own (deps-apt.XXXXXX.log in the system's temporary folder), a
# few lines to the console. Another apt at work (an install, the daily update) is waited for, up
# to XELTO_APT_LOCK_WAIT seconds (default 900).
# Usage: scripts/deps.sh [play|test|package|format|web|board|clean-machine]
#   play      building and playing the game (./play.sh)
#   test      the tests, benchmarks, fuzzers and soak (./test.sh, which builds the page and plays
#             it in Chromium, so the web list too), and bench/paced_play.sh
#   package   the Debian package (scripts/package.sh)
#   format    clang-format 14 (scripts/format.sh)
#   web       the page (scripts/web.sh): Emscripten, and oggenc and opusenc for the page's music
#   board     the score board (scripts/board.sh): its libraries
#   clean-machine  what scripts/clean-machine.sh needs on the machine itself (debootstrap, an X
#             server and xdotool for the roots' windows, git, unshare's ip)
set -euo pipefail
what=${1:-play}

# Online play (src/online) sends games over HTTP and HTTPS: cpp-httplib with OpenSSL, and zstd.
packages=(build-essential cmake pkg-config libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libfluidsynth-dev
          libpng-dev nlohmann-json3-dev fluid-soundfont-gm timgm6mb-soundfont fonts-vlgothic
          libcpp-httplib-dev libssl-dev libzstd-dev)
# The page (scripts/web.sh): Emscripten, and oggenc and opusenc for its music.
web=(emscripten node-acorn vorbis-tools opus-tools python3)
# The score board (xelto-board): its HTTP server, JSON, both databases' client libraries, zstd
# and libsodium; its tests run a real PostgreSQL 15 and send zstd bodies with the zstd program.
board=(libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev libpq-dev libzstd-dev libsodium-dev)
case $what in
  play) ;;
  test)
    packages+=(googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev xvfb xdotool
               x11-utils imagemagick sox python3 python3-numpy time clang-format-14 chromium
               clang-tidy-14 cppcheck "${web[@]}" "${board[@]}" postgresql zstd sqlite3 openssl)
    ;;
  package) packages+=(dpkg-dev file desktop-file-utils appstream systemd groff-base "${board[@]}") ;;
  format) packages=(clang-format-14) ;;
  web) packages+=("${web[@]}") ;;
  board) packages+=("${board[@]}") ;;
  clean-machine) packages=(debootstrap xvfb xdotool git python3 iproute2) ;;
  *) echo "usage: scripts/deps.sh [play|test|package|format|web|board|clean-machine]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo=sudo; fi
log=$(mktemp "${TMPDIR:-/tmp}/deps-apt.XXXXXX.log")
started=$SECONDS
deadline=$((SECONDS + ${XELTO_APT_LOCK_WAIT:-900}))

# apt_get ARG...: apt-get, tried again while another apt holds a lock it needs. apt 2.6 waits by
# itself only for dpkg's locks (DPkg::Lock::Timeout), not for the package lists' lock nor the
# download folder's: without the wait, `update` fails at once beside another update.
apt_get() {
  local status said=0
  while :; do
    status=0
    $sudo env DEBIAN_FRONTEND=noninteractive \
      apt-get -o DPkg::Lock::Timeout=$((deadline > SECONDS ? deadline - SECONDS : 1)) "$@" >"$log.try" 2>&1 ||
      status=$?
    cat "$log.try" >>"$log"
    if [ $status -eq 0 ] || ! grep -q -e 'Could not get lock' -e 'Unable to lock' "$log.try" ||
       [ $SECONDS -ge "$deadline" ]; then
      rm -f "$log.try"
      return $status
    fi
    if [ $said = 0 ]; then
      echo "apt-get $1: another apt holds its lock; waiting for it (at most ${XELTO_APT_LOCK_WAIT:-900} s)"
      said=1
    fi
    echo "-- apt-get $1 again in 3 s: another apt holds its lock" >>"$log"
    sleep 3
  done
}

if ! { apt_get update -qq && apt_get install -y -qq --no-install-recommends "${missing[@]}"; }; then
  tail -n 20 "$log"
  echo "apt-get failed; the whole log: $log" >&2
  exit 1
fi
echo "Installed ${#missing[@]} packages (and what they need) in $((SECONDS - started)) s; apt's log: $log"
