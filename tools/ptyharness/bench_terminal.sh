#!/bin/sh
# The terminal front end's figures beside ncurses: bytes per frame kind (first paint, one-cell
# change, slide step, fade step), instructions per full frame (callgrind, deterministic), idle CPU
# and bytes over 10 s in a key wait, start-up to the first console line, peak memory.
#   tools/ptyharness/bench_terminal.sh [build directory, default: build]
set -eu
cd "$(dirname "$0")/../.."
build=${1:-build}
frames=20  # BM_FullFrame* iterations

[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target terminal_render_bench terminal_session_bench terminal_demo quorvelin >/dev/null
render="$build/bench/terminal_render_bench"
session="$build/bench/terminal_session_bench"

echo "== Bytes per frame (ours in 24-bit, 256 and 16 colours; ncurses in 256) =="
"$render" --benchmark_filter='BM_Bytes' 2>/dev/null |
  awk '/^BM_Bytes/ { split($1, n, "/"); for (i = 2; i <= NF; ++i) if ($i ~ /^bytes=/) {
         sub("bytes=", "", $i); printf "  %-12s %-12s %s\n", n[2], n[3], $i } }'

out=$(mktemp)
trap 'rm -f "$out"' EXIT
echo "== Instructions per full frame (first paint of the main menu, 256 colours) =="
for who in Ours Ncurses; do
  valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect="*${who}FullFrame*" \
    "$render" --benchmark_filter="BM_FullFrame$who" >/dev/null 2>&1
  awk -v who="$who" -v n=$frames '/^(summary|totals):/ { printf "  %-8s %d\n", who, $2 / n; exit }' "$out"
done

echo "== Session (idle 10 s, start-up, peak memory) =="
"$session" 2>/dev/null | awk '/^BM_/ { printf "  %s", $1; for (i = 2; i <= NF; ++i) if ($i ~ /=/) printf " %s", $i; print "" }'
