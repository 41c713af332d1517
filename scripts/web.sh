#!/usr/bin/env bash
# Builds the game for the browser and serves it on http://127.0.0.1:8000/ for trying it.
#   scripts/web.sh             build, then serve (Ctrl+C stops the server)
#   scripts/web.sh --port N    build, then serve on port N
#   scripts/web.sh --build     build only
# Installs what it needs (scripts/deps.sh web: Debian's emscripten, node-acorn, oggenc and what
# building the game's data needs). A native build in build-web/host makes the data and renders
# the music (build-web/music); Emscripten builds the page into build-web/site: index.html, the
# page's script, xelto.js, xelto.wasm, xelto.data (the bundled data), music/, the service worker
# and the manifest, each file under a name of its bytes' hash (tools/web_site/stamp_site.py).
set -euo pipefail
cd "$(dirname "$0")/.."
serve=1
port=8000
usage() { echo "usage: scripts/web.sh [--build | --port N]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --build) serve=0 ;;
    --port)
      [ $# -ge 2 ] && [[ "$2" =~ ^[0-9]+$ ]] && [ "$2" -ge 1 ] && [ "$2" -le 65535 ] || usage
      port=$2
      shift
      ;;
    *) usage ;;
  esac
  shift
done
# A port that is taken is said at once, not after the build.
if [ "$serve" = 1 ] && ! python3 -c 'import socket,sys; s=socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1); s.bind(("127.0.0.1", int(sys.argv[1])))' "$port" 2>/dev/null; then
  echo "scripts/web.sh: port $port on 127.0.0.1 is taken (another server runs there); choose another: scripts/web.sh --port N" >&2
  exit 1
fi
scripts/deps.sh web
jobs=$(nproc)
out=build-web
# Emscripten runs its JavaScript tools on the node first on the PATH; Debian's acorn must be found
# even where that node is not Debian's.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# The native build that makes the data; XELTO_WEB_HOST=FOLDER takes a release build that is there
# already (./test.sh hands it its own).
host=${XELTO_WEB_HOST:-$out/host}
if [ -z "${XELTO_WEB_HOST:-}" ]; then
  cmake -S . -B "$host" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DXELTO_BENCH=OFF >/dev/null
fi
cmake --build "$host" -j"$jobs" --target gen_art gen_sfx gen_music stage icons render_music \
  xelto-sim demo
host=$(realpath "$host")

# The music is rendered again only when a track or the renderer changed (about 25 s), and each
# file is decoded again and checked against its rendering (its length, level and loop join).
music=$out/music
if [ ! -f "$music/music.json" ] ||
   [ -n "$(find "$host/game" -maxdepth 1 -name '*.mid' -newer "$music/music.json")" ] ||
   [ "$host/tools/render_music/render_music" -nt "$music/music.json" ] ||
   [ tools/web_music/make_web_music.py -nt "$music/music.json" ] ||
   [ ! -f "$music/odn201.opus" ]; then
  echo "Rendering the music for the page"
  rm -rf "$music.new"
  tools/web_music/make_web_music.py --check "$host/tools/render_music/render_music" "$host/game" \
    "$music.new"
  rm -rf "$music" && mv "$music.new" "$music"
fi

emcmake cmake -S . -B "$out/wasm" -DCMAKE_BUILD_TYPE=Release -DXELTO_WEB_DATA="$host/game" \
  -DXELTO_WEB_MUSIC="$PWD/$music" -DXELTO_WEB_ICONS="$host/icons" -DXELTO_WEB_SITE="$PWD/$out/site" \
  >/dev/null
cmake --build "$out/wasm" -j"$jobs"
echo "The page: $out/site ($(du -sh "$out/site" | cut -f1))"

[ "$serve" = 1 ] || exit 0
exec python3 scripts/web_serve.py --port "$port" "$out/site"
