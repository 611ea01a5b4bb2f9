#!/bin/sh
# Instructions per output sample of the sound kit's mixer, beside a plain reference mixer doing
# the same work (four looped 8-bit channels with volume and clipping), in one callgrind run of
# bench/mixer_bench.cpp. The kit plays the real tune (fewer than four voices sound on average:
# the figure says how many) and a module whose four voices all sound, the reference's load.
# Target: the kit's mixer on four voices at most 1.2 times the reference.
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

# counter BENCHMARK NAME: the counter NAME of one benchmark (BENCHMARK or BENCHMARK/...) in the
# JSON output.
counter() {
  awk -v name="\"name\": \"$1" -v key="\"$2\"" '
    index($0, name "\"") || index($0, name "/") { found = 1 }
    found && index($0, key) { gsub(/[^0-9.e+-]/, "", $2); print $2; exit }
  ' "$work/bench.json"
}
# Instructions spent inside a function and everything it calls.
instructions() {
  callgrind_annotate --inclusive=yes "$work/callgrind.out" 2>/dev/null |
    awk -v f="$1" 'index($0, f) { gsub(/,/, "", $1); print $1; exit }'
}
tune=$(instructions "RenderTune(")
four=$(instructions "RenderFourVoices(")
ref=$(instructions "MixReference(")
awk -v t="$tune" -v ts="$(counter BM_KitMixer samples)" -v tv="$(counter BM_KitMixer voices)" \
  -v f="$four" -v fs="$(counter BM_KitMixerFourVoices samples)" \
  -v fv="$(counter BM_KitMixerFourVoices voices)" \
  -v r="$ref" -v rs="$(counter BM_ReferenceMixer samples)" 'BEGIN {
  if (!(ts > 0 && fs > 0 && rs > 0 && t > 0 && f > 0 && r > 0)) {
    print "bench_mixer: a benchmark or its instruction count is missing" > "/dev/stderr"; exit 1
  }
  tp = t / ts; fp = f / fs; rp = r / rs
  printf "reference mixer:  %.1f instructions per sample (%d samples, 4 voices)\n", rp, rs
  printf "kit, four voices: %.1f instructions per sample (%d samples, %.2f voices sounding)\n",
         fp, fs, fv
  printf "kit, the tune:    %.1f instructions per sample (%d samples, %.2f voices sounding)\n",
         tp, ts, tv
  printf "ratio:            %.2f on four voices (target at most 1.20)\n", fp / rp
  printf "at 18050 Hz:      %.2f million instructions a second, %.3f%% of a core at 1e9 a second\n",
         fp * 18050 / 1e6, fp * 18050 / 1e9 * 100
  exit !(fp <= 1.2 * rp)
}'
