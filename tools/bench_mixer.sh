#!/bin/sh
# Instructions per output sample of the sound kit's mixer, beside a plain reference mixer doing
# the same work (four looped 8-bit channels with volume and clipping), in one callgrind run of
# bench/mixer_bench.cpp. Target: the kit's mixer at most 1.2 times the reference.
#   tools/bench_mixer.sh [BUILD_DIR]      (default: build; the bench is built if needed)
set -eu
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
command -v valgrind >/dev/null 2>&1 || { echo "valgrind is not installed" >&2; exit 1; }
[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target mixer_bench >/dev/null
bench=$(find "$build" -name mixer_bench -type f -perm -u+x | head -n 1)
[ -n "$bench" ] || { echo "mixer_bench was not built" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
  "$bench" --benchmark_format=json --benchmark_out="$work/bench.json" >/dev/null 2>"$work/log" ||
  { cat "$work/log" >&2; exit 1; }

# Samples each benchmark rendered, from its "samples" counter.
samples() {
  awk -v name="\"name\": \"$1" '
    index($0, name) { found = 1 }
    found && /"samples"/ { gsub(/[^0-9.e+]/, "", $2); printf "%.0f\n", $2; exit }
  ' "$work/bench.json"
}
# Instructions spent inside a function and everything it calls.
instructions() {
  callgrind_annotate --inclusive=yes "$work/callgrind.out" 2>/dev/null |
    awk -v f="$1" 'index($0, f) { gsub(/,/, "", $1); print $1; exit }'
}
kitSamples=$(samples BM_KitMixer)
refSamples=$(samples BM_ReferenceMixer)
kit=$(instructions "env::RenderPlayback(")
ref=$(instructions "MixReference(")
awk -v k="$kit" -v ks="$kitSamples" -v r="$ref" -v rs="$refSamples" 'BEGIN {
  kp = k / ks; rp = r / rs
  printf "reference mixer: %.1f instructions per sample (%d samples)\n", rp, rs
  printf "kit mixer:       %.1f instructions per sample (%d samples)\n", kp, ks
  printf "ratio:           %.2f (target at most 1.20)\n", kp / rp
  printf "at 18050 Hz:     %.2f million instructions a second, %.3f%% of a core at 1e9 a second\n",
         kp * 18050 / 1e6, kp * 18050 / 1e9 * 100
  exit !(kp <= 1.2 * rp)
}'
