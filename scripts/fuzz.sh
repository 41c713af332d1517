#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each for a bounded time,
# starting from its committed seed corpus, the targets side by side. Fails when any target finds a crash; the input that
# crashed is kept in build-fuzz/crashes/<target>/.
#   scripts/fuzz.sh [SECONDS] [TARGET ...]     default: 30 seconds each, every target
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
targets=("$@")
build=${XELTO_FUZZ_BUILD:-build-fuzz}

cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
if [ ${#targets[@]} -eq 0 ]; then
  targets=(ini stage bmp input smf replay options replay_names practice)
  [ -x "$build/fuzz_wav" ] && targets+=(wav)
fi

# Runs one target; its summary line goes to $build/fuzz_$t.result.
fuzz_one() {
  local t=$1 work="$build/corpus/$1" crashes="$build/crashes/$1" log="$build/fuzz_$1.log" rc execs cov
  # The committed seeds stay as they are; what the fuzzer finds goes into a work copy.
  mkdir -p "$work" "$crashes"
  set +e
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1 \
    "$build/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$crashes/" "$work" "fuzz/corpus/$t" >"$log" 2>&1
  rc=$?
  set -e
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  cov=$(grep -oE '(#[0-9]+\s+(DONE|INITED|REDUCE|NEW|pulse)\s+cov: [0-9]+ ft: [0-9]+)' "$log" | tail -1 |
        grep -oE 'cov: [0-9]+ ft: [0-9]+' || echo "cov: ? ft: ?")
  if [ $rc -ne 0 ]; then
    echo "fuzz_$t: FAILED (exit $rc) after $execs runs, $cov; see $log and $crashes/"
    grep -E 'ERROR|SUMMARY|runtime error|deadly signal|Test unit written' "$log" | head -5 || true
  else
    echo "fuzz_$t: ok, $execs runs in ${seconds}s, $cov, corpus $(ls "$work" | wc -l) files"
  fi > "$build/fuzz_$t.result"
  return $rc
}

# Each fuzzer runs on one core: they run side by side, as many at once as there are cores, and
# report in the order they were named.
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do sleep 1; done
  rm -f "$build/fuzz_$t.result"
  fuzz_one "$t" &
done
wait || true
failed=0
for t in "${targets[@]}"; do
  cat "$build/fuzz_$t.result" 2>/dev/null || echo "fuzz_$t: FAILED (no result)"
  grep -q ': ok,' "$build/fuzz_$t.result" 2>/dev/null || failed=1
done
exit $failed
