#!/usr/bin/env bash
# The soak: the whole game on the real stage, driven by random play at ranks 1, 3, 10 and 99,
# with the object world's invariants checked after every frame, under AddressSanitizer and
# UndefinedBehaviorSanitizer.
#   scripts/soak.sh [FRAMES]     all ranks together; default 1000000 (CI runs 128000: 32,000 a
#                                rank, enough to play through the boss's every move and clear the stage)
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${1:-1000000}
build=${XELTO_SOAK_BUILD:-build-asan}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DXELTO_SANITIZE=ON -DXELTO_BENCH=OFF >/dev/null
# The soak needs the stage of the build's game folder; pictures and sounds it can do without.
cmake --build "$build" -j"$(nproc)" --target test_soak stage >/dev/null
cd "$build/game"
start=$(date +%s)
# The four ranks run side by side, one process each; each takes a quarter of the frames.
pids=()
for rank in 1 3 10 99; do
  XELTO_SOAK_FRAMES=$frames ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ../tests/test_soak --gtest_filter="Ranks/Soak.*/Rank$rank" --gtest_brief=1 >"soak_rank$rank.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || failed=1
done
for rank in 1 3 10 99; do
  grep -v '^warning: ' "soak_rank$rank.log" | grep -v -e '^Running main' -e '^\[=' -e '^\[  PASSED' || true
done
echo "soak: $frames frames in $(( $(date +%s) - start )) s"
exit $failed
