#!/usr/bin/env bash
# Builds the Debian packages dist/xelto_VERSION_ARCH.deb (the game) and
# dist/xelto-board_VERSION_ARCH.deb (the score board server): installs what building them needs,
# builds in its own folder (build-package/, tests off, installed under /usr), checks the desktop
# entry, the AppStream file and the board's systemd unit (systemd-analyze verify, on the files as
# the package installs them), and lets CPack make the packages with computed dependencies.
#   scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh package
build=${XELTO_PACKAGE_BUILD:-build-package}

desktop-file-validate packaging/xelto.desktop
appstreamcli validate --no-net packaging/org.xelto.Xelto.metainfo.xml >/dev/null ||
  appstreamcli validate --no-net packaging/org.xelto.Xelto.metainfo.xml

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DXELTO_BENCH=OFF -DXELTO_SDL=ON \
  -DXELTO_BOARD=ON -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j"$(nproc)" --target game icons manpage xelto-board board_manpage >/dev/null

# The unit as the package installs it, its program in place, beside this machine's own units
# (the targets it is ordered after); its manual page read by groff, warnings as errors.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --component board >/dev/null
cp -n /lib/systemd/system/*.target "$stage/usr/lib/systemd/system/"
systemd-analyze verify --man=no --root="$stage" "$stage/usr/lib/systemd/system/xelto-board.service"
[ -z "$(groff -ww -z -man packaging/board/xelto-board.1 2>&1)" ] || {
  groff -ww -z -man packaging/board/xelto-board.1; exit 1; }

mkdir -p dist
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { tail -n 20 "$build/cpack.log"; exit 1; }
for name in xelto xelto-board; do
  deb=$(ls -t dist/${name}_*.deb | head -1)
  echo "$deb: $(du -k "$deb" | cut -f1) KB"
  dpkg-deb --field "$deb" Depends Recommends | sed 's/^/  /'
done
