#!/usr/bin/env bash
# Builds the Debian package dist/xelto_VERSION_ARCH.deb: installs what building it needs, builds
# the game in its own folder (build-package/, tests off, installed under /usr), checks the desktop
# entry and the AppStream file, and lets CPack make the package with computed dependencies.
#   scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh package
build=${XELTO_PACKAGE_BUILD:-build-package}

desktop-file-validate packaging/xelto.desktop
appstreamcli validate --no-net packaging/org.xelto.Xelto.metainfo.xml >/dev/null ||
  appstreamcli validate --no-net packaging/org.xelto.Xelto.metainfo.xml

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DXELTO_BENCH=OFF -DXELTO_SDL=ON \
  -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j"$(nproc)" --target game icons manpage >/dev/null
mkdir -p dist
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { tail -n 20 "$build/cpack.log"; exit 1; }
deb=$(ls -t dist/xelto_*.deb | head -1)
echo "$deb: $(du -k "$deb" | cut -f1) KB"
dpkg-deb --field "$deb" Depends Recommends | sed 's/^/  /'
