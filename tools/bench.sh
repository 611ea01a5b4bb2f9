#!/bin/sh
# Every performance figure of the project in one run, each beside its reference measured in the
# same run, as one table (`make bench`). Instruction counts come from callgrind (deterministic);
# times, CPU shares and latencies from this machine as it is, so run it on a quiet one.
#   tools/bench.sh [build directory, default: build]
# BENCH_IDLE_SECONDS (default 10) sets how long each idle figure is measured. Nothing of the
# program's set-up is forced (no SDL_AUDIODRIVER): the figures are those of a user's default run.
# BENCH_MOTION_RUNS (default 5) sets how many runs each designed motion's median is taken over.
# Uses tools/bench_mixer.sh for the mixer.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
idle=${BENCH_IDLE_SECONDS:-10}
command -v valgrind >/dev/null 2>&1 || { echo "bench: valgrind is not installed" >&2; exit 1; }

echo "Building the benchmarks in $build ..." >&2
cmake -S . -B "$build" -G Ninja -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" --target quorvelin sdl_plugin suite_decoder suite_renderer suite_window \
  suite_process suite_motion reference_line mixer_bench >/dev/null
unset SDL_AUDIODRIVER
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
# "kit, four voices: 42.2 instructions per sample (N samples, 4.00 voices sounding)"
kitFour=$(awk '/^kit, four voices:/ { print $4 }' "$work/mixer")
kitTune=$(awk '/^kit, the tune:/ { print $4, $10 }' "$work/mixer")
refMix=$(awk '/^reference mixer:/ { print $3 }' "$work/mixer")

echo "Terminal renderer beside ncurses (suite_renderer) ..." >&2
"$bench/suite_renderer" --benchmark_filter=BM_Bytes >"$work/renderer" 2>/dev/null
# b KIND WHO: bytes per frame of one renderer; f KIND: the glyph floor (256 colours).
b() { counter "$work/renderer" "BM_Bytes/$1/$2/" bytes; }
f() { counter "$work/renderer" "BM_Bytes/$1/ours_256/" floor; }
fullFrame() {
  instructions "*${1}FullFrame*" 20 "$bench/suite_renderer" --benchmark_filter="BM_FullFrame$1"
}
oursIr=$(fullFrame Ours)
cursesIr=$(fullFrame Ncurses)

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
echo "Designed motions, ${BENCH_MOTION_RUNS:-5} runs each, terminal and window ..." >&2
motion="$bench/suite_motion --quorvelin=$build/quorvelin --runs=${BENCH_MOTION_RUNS:-5}"
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  # A screen larger than the 720x400 window, in true colour, so that it shows at scale 1.
  # shellcheck disable=SC2086
  xvfb-run -a -s "-screen 0 1024x768x24" $motion >"$work/motion" 2>/dev/null || true
else
  # shellcheck disable=SC2086
  $motion >"$work/motion" 2>/dev/null || true
fi
p() { counter "$work/process" "$1" "$2"; }
# m FRONT NAME: "median lowest highest design" of a motion (FRONT: Terminal or Window).
m() {
  echo "$(counter "$work/motion" "BM_Motion$1" "$2") $(counter "$work/motion" "BM_Motion$1" "$2_min")" \
    "$(counter "$work/motion" "BM_Motion$1" "$2_max") $(counter "$work/motion" "BM_Motion$1" "$2_design")"
}
# runs NAME KEY: "median lowest highest" of a figure taken over several runs.
runs() { echo "$(p "$1" "$2") $(p "$1" "$2_min") $(p "$1" "$2_max")"; }

awk -v decodeNs="$decodeNs" -v copyNs="$copyNs" -v menuBytes="$menuBytes" \
  -v decodeIr="$decodeIr" -v copyIr="$copyIr" -v kitFour="$kitFour" -v kitTune="$kitTune" -v refMix="$refMix" \
  -v fp="$(b first_paint ours_256) $(f first_paint) $(b first_paint ncurses_256) $(b first_paint ours_16) $(b first_paint ncurses_16)" \
  -v oc="$(b one_cell ours_256) $(f one_cell) $(b one_cell ncurses_256) $(b one_cell ours_16) $(b one_cell ncurses_16)" \
  -v fo="$(b form_open ours_256) $(f form_open) $(b form_open ncurses_256) $(b form_open ours_16) $(b form_open ncurses_16)" \
  -v ff="$(b fade_frame ours_256) $(f fade_frame) $(b fade_frame ncurses_256) $(b fade_frame ours_16) $(b fade_frame ncurses_16)" \
  -v oursIr="$oursIr" -v cursesIr="$cursesIr" \
  -v frameNs="$frameNs" -v frameCopyNs="$frameCopyNs" -v windowIr="$windowIr" \
  -v tIdle="$(p BM_TerminalIdleInMenu/ cpu_percent)" \
  -v tIdleMain="$(p BM_TerminalIdleInMenu/ main_thread_percent)" \
  -v tIdleBytes="$(p BM_TerminalIdleInMenu/ bytes_sent)" \
  -v mIdle="$(p BM_TerminalIdleInMenuWithMusic cpu_percent)" \
  -v fIdle="$(p BM_TerminalIdleInForm cpu_percent)" \
  -v wIdle="$(p BM_WindowIdleInMenu cpu_percent)" \
  -v wIdleMain="$(p BM_WindowIdleInMenu main_thread_percent)" \
  -v wIdleThreads="$(p BM_WindowIdleInMenu threads)" -v tIdleThreads="$(p BM_TerminalIdleInMenu/ threads)" \
  -v wfIdle="$(p BM_WindowIdleInForm cpu_percent)" \
  -v wfIdleMain="$(p BM_WindowIdleInForm main_thread_percent)" \
  -v wfWakes="$(p BM_WindowIdleInForm main_wakes_per_s) $(p BM_WindowIdleInForm other_wakes_per_s)" \
  -v w_first_frame="$(m Window first_frame)" -v w_menu_after="$(m Window menu_after_first_frame)" \
  -v fIdleBytes="$(p BM_TerminalIdleInForm bytes_sent)" \
  -v refIdle="$(p BM_ReferenceTimedWait70Hz cpu_percent)" \
  -v keyMedian="$(p BM_KeyToScreen median_ms)" -v keyP95="$(p BM_KeyToScreen p95_ms)" \
  -v echoMedian="$(p BM_ReferenceEchoLatency median_ms)" \
  -v text="$(runs BM_Startup/ first_text_ms)" -v frame="$(runs BM_Startup/ first_frame_ms)" \
  -v refText="$(runs BM_ReferenceStartup first_text_ms)" \
  -v rss="$(runs BM_PeakMemory/ peak_rss_kib)" -v rssMusic="$(runs BM_PeakMemoryWithMusic peak_rss_kib)" \
  -v rssHeadless="$(runs BM_PeakMemoryHeadless peak_rss_kib)" \
  -v rssRef="$(runs BM_ReferencePeakMemory peak_rss_kib)" \
  -v t_menu_appear="$(m Terminal menu_appear)" -v w_menu_appear="$(m Window menu_appear)" \
  -v t_slide_in="$(m Terminal slide_in)" -v w_slide_in="$(m Window slide_in)" \
  -v t_form_open="$(m Terminal form_open)" -v w_form_open="$(m Window form_open)" \
  -v t_slide_out="$(m Terminal slide_out)" -v w_slide_out="$(m Window slide_out)" \
  -v t_fade="$(m Terminal fade)" -v w_fade="$(m Window fade)" \
  -v t_credits="$(m Terminal credits)" -v w_credits="$(m Window credits)" \
  -v t_flash="$(m Terminal flash)" -v w_flash="$(m Window flash)" \
  -v t_glide_up="$(m Terminal glide_up)" -v w_glide_up="$(m Window glide_up)" \
  -v t_glide_down="$(m Terminal glide_down)" -v w_glide_down="$(m Window glide_down)" \
  -v t_back="$(m Terminal glide_up_steps_back)" -v w_back="$(m Window glide_up_steps_back)" \
  -v idle="$idle" '
  function num(v, fmt) { return v == "" || v == "-" ? "n/a" : sprintf(fmt, v) }
  # A figure over several runs, "median lowest highest", as "median (lowest-highest)".
  function spread(v, scale, fmt,   a) {
    split(v, a, " ")
    if (a[1] == "" || a[1] == "-") return "n/a"
    return sprintf(fmt, a[1] / scale) " (" sprintf(fmt, a[2] / scale) "-" sprintf(fmt, a[3] / scale) ")"
  }
  function median(v,   a) { split(v, a, " "); return a[1] }
  # A motion, "median lowest highest design" in ms: the measured figure with its spread, the
  # design, and the ratio.
  function motion(figure, v,   a) {
    split(v, a, " ")
    if (a[1] == "" || a[1] == "-")
      row(figure, "not recognised", "design " num(a[4], "%.0f ms"), "within 10 %")
    else
      row(figure, sprintf("%.0f (%.0f-%.0f) ms", a[1], a[2], a[3]),
          sprintf("design %.0f ms, ratio %.2f", a[4], a[1] / a[4]), "within 10 %")
  }
  # Bytes of ours and ncurses, "ours256 floor ncurses256 ours16 ncurses16": two rows.
  function bytes(figure, v, target,   a) {
    split(v, a, " ")
    row(figure, num(a[1], "%.0f") " (256 colours)",
        "floor " num(a[2], "%.0f") ", ncurses " num(a[3], "%.0f"), target)
    row("  at 16 colours", num(a[4], "%.0f"), "ncurses at 16 colours: " num(a[5], "%.0f"), "")
  }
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
    row("Mixer: instructions per sample, 4 voices", num(kitFour, "%s"),
        "4-channel loop: " num(refMix, "%s") num(kitFour && refMix ? kitFour / refMix : "", ", ratio %.2f"),
        "at most 1.2 x the loop")
    split(kitTune, tune, " ")
    row("  the tune (" num(tune[2], "%s") " voices sounding)", num(tune[1], "%s"),
        "on four voices: " num(kitFour, "%s"), "")
    bytes("Terminal: bytes, first paint (main menu)", fp, "at most ncurses")
    bytes("Terminal: bytes, one typed character", oc, "at most 24")
    bytes("Terminal: bytes per frame, form opening", fo, "at most 1500")
    bytes("Terminal: bytes per frame, palette fade", ff, "")
    row("Terminal: instructions per full frame", num(oursIr, "%d"), "ncurses " num(cursesIr, "%d"),
        "a tenth of ncurses")
    row("Window: instructions per 720x400 frame", num(windowIr, "%d"),
        "", "at most 1000000")
    row("Window: time per frame", num(frameNs, "%.0f ns"),
        "copying a frame: " num(frameCopyNs, "%.0f ns"), "")
    row("Idle in the menu, terminal (" idle " s)",
        num(tIdle, "%.3f%%") " (main " num(tIdleMain, "%.3f%%") ")",
        "70 Hz timed wait: " num(refIdle, "%.3f%%"), "at most 0.1%, 0 bytes")
    row("  bytes sent while idle, threads", num(tIdleBytes, "%d") ", " num(tIdleThreads, "%d") " thread(s)", "", "0 bytes")
    row("Idle in a form field, terminal", num(fIdle, "%.3f%%") ", " num(fIdleBytes, "%d") " bytes",
        "70 Hz timed wait: " num(refIdle, "%.3f%%"), "near idle, 0 bytes")
    row("Idle in the menu, terminal, music playing", num(mIdle, "%.3f%%"),
        "without music: " num(tIdle, "%.3f%%"), "at most +0.2%")
    row("Idle in the menu, window (" idle " s)",
        num(wIdle, "%.3f%%") " (main " num(wIdleMain, "%.3f%%") ")",
        "70 Hz timed wait: " num(refIdle, "%.3f%%"), "at most 0.5%")
    row("  threads", num(wIdleThreads, "%d"), "", "")
    row("Idle in a form field, window (Xvfb)",
        num(wfIdle, "%.3f%%") " (main " num(wfIdleMain, "%.3f%%") ")",
        "70 Hz timed wait: " num(refIdle, "%.3f%%"), "near idle")
    split(wfWakes, wakes, " ")
    row("  wakes a second: main, other threads", num(wakes[1], "%.1f") ", " num(wakes[2], "%.1f"),
        "cursor phase changes: 8.8 a second", "no other thread")
    row("Key to screen in a pty (median / p95)",
        num(keyMedian, "%.2f") " / " num(keyP95, "%.2f ms"),
        "raw echo program: " num(echoMedian, "%.2f ms"), "")
    row("Start-up: exec to the first line of text", spread(text, 1, "%.1f") " ms",
        "C program printing a line: " spread(refText, 1, "%.1f") " ms", "at most 5 ms")
    row("Start-up: exec to the first frame", spread(frame, 1, "%.0f") " ms",
        "console fade (64 x 5 ms) comes first", "")
    motion("Motion, terminal: menu appears after exec", t_menu_appear)
    motion("  the menu slides in", t_slide_in)
    motion("  a form opens (slide out, then in)", t_form_open)
    motion("  slide out (to the exit screen)", t_slide_out)
    motion("  palette fade (the exit picture)", t_fade)
    motion("  the credits rise", t_credits)
    motion("  the exit flash", t_flash)
    motion("  the sound panel glides up", t_glide_up)
    row("    its steps back", num(median(t_back), "%d"), "", "0")
    motion("  the sound panel glides down", t_glide_down)
    motion("Motion, window: menu appears after exec", w_menu_appear)
    row("  window start-up: exec to its first frame", spread(w_first_frame, 1, "%.0f") " ms",
        "", "")
    motion("  menu appears, from the first frame", w_menu_after)
    motion("  the menu slides in", w_slide_in)
    motion("  a form opens (slide out, then in)", w_form_open)
    motion("  slide out (to the exit screen)", w_slide_out)
    motion("  palette fade (the exit picture)", w_fade)
    motion("  the credits rise", w_credits)
    motion("  the exit flash", w_flash)
    motion("  the sound panel glides up", w_glide_up)
    row("    its steps back", num(median(w_back), "%d"), "", "0")
    motion("  the sound panel glides down", w_glide_down)
    row("Peak memory, whole application, terminal", spread(rss, 1024, "%.1f") " MB",
        "C program printing a line: " spread(rssRef, 1024, "%.1f") " MB", "at most 8 MB")
    row("  answering yes to music", spread(rssMusic, 1024, "%.1f") " MB", "", "")
    row("  headless (no terminal, no audio)", spread(rssHeadless, 1024, "%.1f") " MB", "", "")
  }'
