#!/bin/sh
# The crunched-screen decoder's cost: instructions per source byte (callgrind, deterministic;
# target at most 5) and its time beside a plain 4000-byte copy measured in the same run.
#   tools/bench_uncrunch.sh [build directory, default: build]
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
calls=1000

[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target screen_uncrunch_bench >/dev/null
bench="$build/bench/screen_uncrunch_bench"

out=$(mktemp)
trap 'rm -f "$out"' EXIT
bytes=$(valgrind --tool=callgrind --callgrind-out-file="$out" \
  --toggle-collect='screen::UncrunchScreen*' "$bench" --uncrunch_calls=$calls 2>/dev/null)
instructions=$(awk '/^(summary|totals):/ { print $2; exit }' "$out")
awk -v ir="$instructions" -v calls=$calls -v bytes="$bytes" 'BEGIN {
  printf "UncrunchScreen: %d source bytes, %.2f instructions per source byte (target <= 5)\n",
         bytes, ir / (calls * bytes) }'

"$bench" --benchmark_filter='BM_UncrunchScreen|BM_CopyScreen4000' --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true 2>/dev/null |
  awk '$1 ~ /_median$/ { t[$1] = $2; u[$1] = $3; print }
       END { if (t["BM_CopyScreen4000_median"] > 0)
               printf "UncrunchScreen takes %.1f times the 4000-byte copy\n",
                      t["BM_UncrunchScreen_median"] / t["BM_CopyScreen4000_median"] }'
