#!/usr/bin/env bash
# Builds an earlier commit of the game in a scratch folder, with this tree's benchmarks in place
# of its own, so that both builds are measured by the same yardstick (bench/side_by_side.sh).
#
#   bench/build_previous.sh COMMIT DIR
#
# DIR (outside the repository) gets the commit's files and a release build in DIR/build; the
# benchmarks use only what the game's core offered then too.
set -euo pipefail
[ $# -eq 2 ] || { sed -n '5p' "$0" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
commit=$1 dir=$2
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
case "$dir/" in "$repo"/*) echo "build_previous.sh: DIR must be outside the repository" >&2; exit 2 ;; esac
git -C "$repo" archive "$commit" | tar -x -C "$dir"
rm -rf "$dir/bench"
cp -r "$here" "$dir/bench"
# The benchmarks are configured with the tests; only the programs, the game's data and the
# start-up timer that paced_play.sh preloads are built.
cmake -S "$dir" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DXELTO_BENCH=ON \
  -DXELTO_SDL=ON >"$dir/configure.log"
targets=(xelto_bench xelto xelto-sim)
# The list is read whole first: grep -q stops at its first match, and the cut-off listing would
# fail the pipe, leaving the game's data out of the build.
help=$(cmake --build "$dir/build" --target help)
for t in gen_art gen_music gen_sfx stage demo xelto_first_present; do
  grep -q "\.\.\. $t\$" <<<"$help" && targets+=("$t")
done
cmake --build "$dir/build" -j6 --target "${targets[@]}" >"$dir/build.log" 2>&1 ||
  { tail -20 "$dir/build.log" >&2; exit 1; }
echo "built $commit in $dir/build"
