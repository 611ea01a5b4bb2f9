#!/bin/sh
# Every performance figure of the project in one run, each beside its reference measured in the
# same run, as one table (`make bench`). Instruction counts come from callgrind (deterministic);
# times, CPU shares and latencies from this machine as it is, so run it on a quiet one.
#   tools/bench.sh [build directory, default: build]
# BENCH_IDLE_SECONDS (default 10) sets how long each idle figure is measured.
# Uses the other figures' own scripts: tools/bench_mixer.sh and tools/ptyharness/bench_terminal.sh.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
idle=${BENCH_IDLE_SECONDS:-10}
command -v valgrind >/dev/null 2>&1 || { echo "bench: valgrind is not installed" >&2; exit 1; }

echo "Building the benchmarks in $build ..." >&2
cmake -S . -B "$build" -G Ninja -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" --target quorvelin suite_decoder suite_renderer suite_window suite_process \
  mixer_bench terminal_render_bench terminal_session_bench terminal_demo >/dev/null
bench="$build/bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# counter FILE NAME KEY: the counter KEY of the benchmark line whose name starts with NAME, with
# Google Benchmark's k/M/G suffixes (and a trailing /s) expanded; "-" when there is none.
counter() {
  awk -v name="$2" -v key="$3" '
    index($1, name) == 1 {
      for (i = 2; i <= NF; ++i) if (index($i, key "=") == 1) {
        v = substr($i, length(key) + 2); sub(/\/s$/, "", v); m = 1
        if (v ~ /k$/) m = 1e3; else if (v ~ /M$/) m = 1e6; else if (v ~ /G$/) m = 1e9
        sub(/[kMG]$/, "", v); print v * m; found = 1; exit
      }
    }
    END { if (!found) print "-" }' "$1"
}
# Nanoseconds per iteration of a benchmark line (median aggregate when repeated).
nanos() {
  awk -v name="$2" '$1 == name { t = $2; u = $3
    if (u == "us") t *= 1e3; else if (u == "ms") t *= 1e6; else if (u == "s") t *= 1e9
    print t; exit }' "$1"
}
# Instructions callgrind counted inside the functions matching PATTERN, divided by N.
instructions() {
  out="$work/callgrind.$$"
  shift_pattern=$1
  n=$2
  shift 2
  valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect="$shift_pattern" "$@" \
    >/dev/null 2>&1
  awk -v n="$n" '/^(summary|totals):/ { printf "%.0f\n", $2 / n; exit }' "$out"
  rm -f "$out"
}

echo "Decoder ..." >&2
"$bench/suite_decoder" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  >"$work/decoder" 2>/dev/null
decodeNs=$(nanos "$work/decoder" BM_UncrunchMainMenu_median)
copyNs=$(nanos "$work/decoder" BM_MemcpyScreen_median)
calls=2000
menuBytes=$("$bench/suite_decoder" --callgrind=decoder 1)
decodeIr=$(instructions '*DecodeMenu*' $calls "$bench/suite_decoder" --callgrind=decoder $calls)
copyIr=$(instructions '*CopyScreen*' $calls "$bench/suite_decoder" --callgrind=copy $calls)

echo "Mixer (tools/bench_mixer.sh) ..." >&2
tools/bench_mixer.sh "$build" >"$work/mixer" 2>&1 || true
kitMix=$(awk '/^kit mixer:/ { print $3 }' "$work/mixer")
refMix=$(awk '/^reference mixer:/ { print $3 }' "$work/mixer")

echo "Terminal renderer (suite_renderer, tools/ptyharness/bench_terminal.sh) ..." >&2
"$bench/suite_renderer" >"$work/renderer" 2>/dev/null
tools/ptyharness/bench_terminal.sh "$build" >"$work/terminal" 2>&1 || true
ncurses() { awk -v kind="$1" '$1 == kind && $2 == "ncurses_256" {
  v = $3; m = 1; if (v ~ /k$/) m = 1e3; sub(/k$/, "", v); print v * m; exit }' "$work/terminal"; }
oursIr=$(awk '$1 == "Ours" { print $2; exit }' "$work/terminal")
cursesIr=$(awk '$1 == "Ncurses" { print $2; exit }' "$work/terminal")

echo "Window renderer ..." >&2
"$bench/suite_window" >"$work/window" 2>/dev/null
frameNs=$(nanos "$work/window" BM_WindowFrameMainMenu)
frameCopyNs=$(nanos "$work/window" BM_CopyFrame)
windowIr=$(instructions '*DrawFrame*' 20 "$bench/suite_window" --callgrind=frame 20)

echo "Whole process (idle ${idle} s each, latency, start-up, memory) ..." >&2
process="$bench/suite_process --quorvelin=$build/quorvelin --idle_seconds=$idle"
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  # shellcheck disable=SC2086
  xvfb-run -a $process >"$work/process" 2>/dev/null || true
else
  # shellcheck disable=SC2086
  $process >"$work/process" 2>/dev/null || true
fi
p() { counter "$work/process" "$1" "$2"; }

awk -v decodeNs="$decodeNs" -v copyNs="$copyNs" -v menuBytes="$menuBytes" \
  -v decodeIr="$decodeIr" -v copyIr="$copyIr" -v kitMix="$kitMix" -v refMix="$refMix" \
  -v fpB="$(counter "$work/renderer" BM_RendererBytes/first_paint bytes)" \
  -v fpF="$(counter "$work/renderer" BM_RendererBytes/first_paint floor)" \
  -v fpN="$(ncurses first_paint)" \
  -v ocB="$(counter "$work/renderer" BM_RendererBytes/one_cell bytes)" \
  -v ocF="$(counter "$work/renderer" BM_RendererBytes/one_cell floor)" \
  -v ocN="$(ncurses one_cell)" \
  -v ssB="$(counter "$work/renderer" BM_RendererBytes/slide_step bytes)" \
  -v ssF="$(counter "$work/renderer" BM_RendererBytes/slide_step floor)" \
  -v ssN="$(ncurses slide_step)" \
  -v fsB="$(counter "$work/renderer" BM_RendererBytes/fade_step bytes)" \
  -v fsF="$(counter "$work/renderer" BM_RendererBytes/fade_step floor)" \
  -v fsN="$(ncurses fade_step)" \
  -v oursIr="$oursIr" -v cursesIr="$cursesIr" \
  -v frameNs="$frameNs" -v frameCopyNs="$frameCopyNs" -v windowIr="$windowIr" \
  -v tIdle="$(p BM_TerminalIdleInMenu/ cpu_percent)" \
  -v tIdleMain="$(p BM_TerminalIdleInMenu/ main_thread_percent)" \
  -v tIdleBytes="$(p BM_TerminalIdleInMenu/ bytes_sent)" \
  -v mIdle="$(p BM_TerminalIdleInMenuWithMusic cpu_percent)" \
  -v fIdle="$(p BM_TerminalIdleInForm cpu_percent)" \
  -v wIdle="$(p BM_WindowIdleInMenu cpu_percent)" \
  -v wIdleMain="$(p BM_WindowIdleInMenu main_thread_percent)" \
  -v refIdle="$(p BM_ReferenceTimedWait70Hz cpu_percent)" \
  -v keyMedian="$(p BM_KeyToScreen median_ms)" -v keyP95="$(p BM_KeyToScreen p95_ms)" \
  -v echoMedian="$(p BM_ReferenceEchoLatency median_ms)" \
  -v firstLine="$(p BM_Startup/ first_line_ms)" -v firstFrame="$(p BM_Startup/ first_frame_ms)" \
  -v refLine="$(p BM_ReferenceStartup first_line_ms)" \
  -v rss="$(p BM_PeakMemory/ peak_rss_kib)" -v rssMusic="$(p BM_PeakMemoryWithMusic peak_rss_kib)" \
  -v rssHeadless="$(p BM_PeakMemoryHeadless peak_rss_kib)" \
  -v rssRef="$(p BM_ReferencePeakMemory peak_rss_kib)" \
  -v idle="$idle" '
  function num(v, fmt) { return v == "" || v == "-" ? "n/a" : sprintf(fmt, v) }
  function row(figure, measured, reference, target) {
    printf "| %-44s | %-26s | %-34s | %-22s |\n", figure, measured, reference, target
  }
  BEGIN {
    row("Figure", "Measured", "Reference (same run)", "Target")
    row("--------------------------------------------", "--------------------------",
        "----------------------------------", "----------------------")
    row("Decoder: main menu (" menuBytes " bytes), time",
        num(decodeNs, "%.0f ns") num(decodeNs ? menuBytes / decodeNs * 1e3 : "", " (%.0f MB/s)"),
        "memcpy 4000 B: " num(copyNs, "%.0f ns") num(copyNs ? 4000 / copyNs * 1e3 : "", " (%.0f MB/s)"),
        "")
    row("Decoder: instructions per source byte", num(decodeIr / menuBytes, "%.2f"),
        "memcpy: " num(copyIr / 4000, "%.2f") " per byte copied", "at most 5")
    row("Mixer: instructions per output sample", num(kitMix, "%s"),
        "4-channel loop: " num(refMix, "%s"), "at most 1.2 x the loop")
    row("Terminal: bytes, first paint (main menu)", num(fpB, "%.0f"),
        "floor " num(fpF, "%.0f") ", ncurses " num(fpN, "%.0f"), "at most ncurses")
    row("Terminal: bytes, one-cell change", num(ocB, "%.0f"),
        "floor " num(ocF, "%.0f") ", ncurses " num(ocN, "%.0f"), "at most 24")
    row("Terminal: bytes per slide step", num(ssB, "%.0f"),
        "floor " num(ssF, "%.0f") ", ncurses " num(ssN, "%.0f"), "at most 1500")
    row("Terminal: bytes per fade step", num(fsB, "%.0f"),
        "floor " num(fsF, "%.0f") ", ncurses " num(fsN, "%.0f"), "")
    row("Terminal: instructions per full frame", num(oursIr, "%d"), "ncurses " num(cursesIr, "%d"),
        "a tenth of ncurses")
    row("Window: instructions per 720x400 frame", num(windowIr, "%d"),
        "", "at most 1000000")
    row("Window: time per frame", num(frameNs, "%.0f ns"),
        "copying a frame: " num(frameCopyNs, "%.0f ns"), "")
    row("Idle in the menu, terminal (" idle " s)",
        num(tIdle, "%.3f%%") " (main " num(tIdleMain, "%.3f%%") ")",
        "70 Hz timed wait: " num(refIdle, "%.3f%%"), "at most 0.1%, 0 bytes")
    row("  bytes sent while idle", num(tIdleBytes, "%d"), "", "0")
    row("Idle in a form field, terminal", num(fIdle, "%.3f%%"), "", "near idle")
    row("Idle in the menu, terminal, music playing", num(mIdle, "%.3f%%"),
        "without music: " num(tIdle, "%.3f%%"), "at most +0.2%")
    row("Idle in the menu, window (" idle " s)",
        num(wIdle, "%.3f%%") " (main " num(wIdleMain, "%.3f%%") ")",
        "70 Hz timed wait: " num(refIdle, "%.3f%%"), "at most 0.5%")
    row("Key to screen in a pty (median / p95)",
        num(keyMedian, "%.2f") " / " num(keyP95, "%.2f ms"),
        "raw echo program: " num(echoMedian, "%.2f ms"), "")
    row("Start-up: exec to first console line", num(firstLine, "%.1f ms"),
        "printing program: " num(refLine, "%.1f ms"), "at most 5 ms")
    row("Start-up: exec to first frame", num(firstFrame, "%.0f ms"), "", "")
    row("Peak memory, terminal, whole application", num(rss / 1024, "%.1f MB"),
        "printing program: " num(rssRef / 1024, "%.1f MB"), "at most 8 MB")
    row("  with music", num(rssMusic / 1024, "%.1f MB"), "", "")
    row("  headless (no terminal, no audio)", num(rssHeadless / 1024, "%.1f MB"), "", "")
  }'
