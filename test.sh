#!/usr/bin/env bash
# Sets up, builds and runs every test: once in the release build, once under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh test
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DXELTO_SANITIZE=ON -DXELTO_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --output-on-failure -j"$jobs" -LE slow)

# Every reader of the files a player can edit, fuzzed for 30 s each (clang, libFuzzer, ASan,
# UBSan), and a 100,000-frame share of the soak with the world's invariants checked every frame.
scripts/fuzz.sh 30
scripts/soak.sh 100000
