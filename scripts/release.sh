#!/usr/bin/env bash
# Makes a release of the tree as it is committed: the Debian packages (scripts/package.sh), the
# browser page (scripts/web.sh --build) as a tarball, the source as a tarball, and SHA256SUMS over
# them, all into dist/release-VERSION/; then tags the commit vVERSION with its CHANGELOG section
# as the tag's message.
#   scripts/release.sh VERSION            everything, and the tag
#   scripts/release.sh VERSION --no-tag   everything but the tag (a rehearsal)
# It refuses to run on a tree with uncommitted changes, when VERSION is not the version the build
# says (CMakeLists.txt's project line), when CHANGELOG.md has no section for it, or when the tag
# exists already.
set -euo pipefail
cd "$(dirname "$0")/.."
usage() {
  echo "usage: scripts/release.sh VERSION [--no-tag]" >&2
  exit 2
}
[ $# -ge 1 ] || usage
version=$1
tag=1
case "${2:-}" in
  --no-tag) tag=0 ;;
  "") ;;
  *) usage ;;
esac
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "release: '$version' is not X.Y.Z" >&2; exit 2; }

fail() {
  echo "release: $*" >&2
  exit 1
}
[ -z "$(git status --porcelain)" ] || fail "the tree has uncommitted changes"
built=$(sed -n 's/^project(xelto VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ "$built" = "$version" ] || fail "CMakeLists.txt says version $built, not $version"
notes=$(awk -v v="$version" '
  $0 ~ "^## \\[?" v "\\]?" { on = 1; next }
  on && /^## / { exit }
  on { print }' CHANGELOG.md)
[ -n "$(tr -d '[:space:]' <<<"$notes")" ] || fail "CHANGELOG.md has no section for $version"
if git rev-parse -q --verify "refs/tags/v$version" >/dev/null; then
  fail "the tag v$version exists already"
fi

out=dist/release-$version
rm -rf "$out"
mkdir -p "$out"
commit=$(git rev-parse HEAD)
stamp=$(git log -1 --format=%ct)

# The packages: built from a folder of their own, so that no other build leaks in.
XELTO_PACKAGE_BUILD=build-release scripts/package.sh
for deb in dist/*_"$version"_*.deb; do
  [ -e "$deb" ] || fail "scripts/package.sh made no package of version $version"
  cp "$deb" "$out/"
done

# The page, as the files a web server serves.
scripts/web.sh --build
tar --sort=name --mtime="@$stamp" --owner=0 --group=0 --numeric-owner \
  -C build-web -cf - site | gzip -n9 > "$out/xelto-$version-web.tar.gz"

# The source of the tagged commit.
git archive --format=tar --prefix="xelto-$version/" "$commit" | gzip -n9 > "$out/xelto-$version.tar.gz"

(cd "$out" && sha256sum -- *.deb *.tar.gz > SHA256SUMS)
echo "release $version of $commit in $out:"
sed 's/^/  /' "$out/SHA256SUMS"

if [ "$tag" = 1 ]; then
  git tag -a "v$version" -m "Xelto $version" -m "$notes" "$commit"
  echo "tagged v$version (git push origin v$version publishes it)"
fi
