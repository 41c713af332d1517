#!/usr/bin/env bash
# Measures two builds in one run, taking turns: xelto_bench (its summary figures) and
# xelto-sim's timedemo over the committed rank-3 clear, then prints each figure's median, minimum
# and maximum for both builds, the ratio of the medians (new over old) and the load average.
#
#   bench/side_by_side.sh [--rounds N] [--passes N] OLD_BUILD NEW_BUILD
#
#   --rounds N   turns of each build (default 5)
#   --passes N   xelto_bench's --passes (default 3)
# Each BUILD is a build folder (with bench/xelto_bench and game/); the previous build is made
# with bench/build_previous.sh, so that both run the same benchmarks.
set -euo pipefail
rounds=5 passes=3
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --passes) passes=$2; shift 2 ;;
    -*) echo "side_by_side.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -eq 2 ] || { sed -n '6p' "$0" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
clear="$here/../tests/scenarios/clear_rank3.txt"
old=$(cd "$1" && pwd) new=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '[button]\nshot=0\ndash=1\n[env]\nhis=0\ngamelv=1\n' >"$work/ini"
frames=$(grep -vc '^#' "$clear")

for r in $(seq "$rounds"); do
  for side in old new; do
    build=$old
    [ "$side" = new ] && build=$new
    out="$work/$side.$r"
    cut -d' ' -f1 /proc/loadavg >"$out.load"
    (cd "$build/game" && ../bench/xelto_bench --passes="$passes" 2>/dev/null) | grep '^figure ' >"$out"
    for _ in 1 2 3; do
      cp "$work/ini" "$work/ini.run"
      (cd "$build/game" && ./xelto-sim --ini "$work/ini.run" --frames "$frames" --input "$clear" \
        --timedemo 2>&1 >/dev/null) | sed -n 's/.* = \([0-9.]*\) fps.*/figure xelto_sim.timedemo_fps \1/p' >>"$out"
    done
    echo "round $r $side: load $(cat "$out.load")" >&2
  done
done

python3 - "$work" "$rounds" <<'PY'
import sys, statistics, collections
work, rounds = sys.argv[1], int(sys.argv[2])
fig = {s: collections.defaultdict(list) for s in ("old", "new")}
loads = []
for side in ("old", "new"):
    for r in range(1, rounds + 1):
        loads.append(float(open(f"{work}/{side}.{r}.load").read()))
        for line in open(f"{work}/{side}.{r}"):
            _, name, value = line.split()
            fig[side][name].append(float(value))
def cell(v):
    return f"{statistics.median(v):.3f} ({min(v):.3f} - {max(v):.3f})" if v else "-"
print(f"{'figure':36} {'old: median (min - max)':>30} {'new: median (min - max)':>30} {'new/old':>8}")
for name in sorted(set(fig["old"]) | set(fig["new"])):
    o, n = fig["old"].get(name, []), fig["new"].get(name, [])
    ratio = statistics.median(n) / statistics.median(o) if o and n and statistics.median(o) else 0
    print(f"{name:36} {cell(o):>30} {cell(n):>30} {ratio:8.3f}")
print(f"load average (1 min) over the runs: median {statistics.median(loads):.1f} ({min(loads):.1f} - {max(loads):.1f})")
PY
