#!/bin/sh
# Every performance figure of the project in one run, each beside its reference measured in the
# same run, as one table (`make bench`). Instruction counts come from callgrind (deterministic);
# times, CPU shares and latencies from this machine as it is, so run it on a quiet one.
#   tools/bench.sh [build directory, default: build]
# BENCH_IDLE_SECONDS (default 10) sets how long each idle figure is measured. Nothing of the
# program's set-up is forced (no SDL_AUDIODRIVER): the figures are those of a user's default run.
# BENCH_MOTION_RUNS (default 5) sets how many runs each designed motion's median is taken over.
# Uses tools/bench_mixer.sh for the mixer. The web page's rows come from the table `make bench-web`
# leaves in build-web/bench/figures.md (BENCH_WEB_TABLE names another), when there is one: `make
# bench` runs that first. The table printed is the Markdown of the README and
# docs/benchmarks.md.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
idle=${BENCH_IDLE_SECONDS:-10}
command -v valgrind >/dev/null 2>&1 || { echo "bench: valgrind is not installed" >&2; exit 1; }

echo "Building the benchmarks in $build ..." >&2
cmake -S . -B "$build" -G Ninja -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" --target quorvelin sdl_plugin suite_decoder suite_renderer suite_window \
  suite_process suite_motion reference_line mixer_bench door_link >/dev/null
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
# web NAME COLUMN: a cell of the web page's table (make bench-web writes it to $webTable), the
# row whose first cell starts with NAME, COLUMN 2..5 (transfer, first frame, idle, PSS): its
# median as a bare number; "-" without one. webSpread NAME COLUMN: the cell's lowest and highest
# run as "lo-hi" ("-" without them).
webTable=${BENCH_WEB_TABLE:-build-web/bench/figures.md}
if [ -f "$webTable" ]; then
  echo "Web page: the table of $(date -r "$webTable" '+%F %R') in $webTable" >&2
else
  echo "Web page: no $webTable (make bench-web makes it); its rows are n/a" >&2
fi
web() { webCell "$1" "$2" median; }
webSpread() { webCell "$1" "$2" spread; }
webCell() {
  [ -f "$webTable" ] || { echo -; return; }
  awk -F'|' -v name="$1" -v col="$2" -v what="$3" '
    { cell = $2; sub(/^ +/, "", cell) }
    index(cell, name) == 1 {
      v = $(col + 1); found = 1
      if (what == "spread") {
        if (match(v, /\([0-9.]+-[0-9.]+\)/)) print substr(v, RSTART + 1, RLENGTH - 2); else print "-"
      } else if (match(v, /[0-9.]+/)) {
        print substr(v, RSTART, RLENGTH)
      } else {
        print "-"
      }
      exit
    }
    END { if (!found) print "-" }' "$webTable"
}

# The table, in the Markdown of the README and docs/benchmarks.md, ready to paste. Ratio is
# always the measured figure divided by the reference or design beside it.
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
  -v fIdleThreads="$(p BM_TerminalIdleInForm threads)" \
  -v wfIdle="$(p BM_WindowIdleInForm cpu_percent)" \
  -v wfIdleMain="$(p BM_WindowIdleInForm main_thread_percent)" \
  -v fIdleBytes="$(p BM_TerminalIdleInForm bytes_sent)" \
  -v refIdle="$(p BM_ReferenceTimedWait70Hz cpu_percent)" \
  -v keyMedian="$(p BM_KeyToScreen median_ms)" -v keyP95="$(p BM_KeyToScreen p95_ms)" \
  -v echoMedian="$(p BM_ReferenceEchoLatency median_ms)" \
  -v text="$(runs BM_Startup/ first_text_ms)" -v frame="$(runs BM_Startup/ first_frame_ms)" \
  -v refText="$(runs BM_ReferenceStartup first_text_ms)" \
  -v windowStart="$(m Window first_frame)" -v w_menu_after="$(m Window menu_after_first_frame)" \
  -v wfWakes="$(p BM_WindowIdleInForm main_wakes_per_s) $(p BM_WindowIdleInForm other_wakes_per_s)" \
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
  -v t_flash_last="$(m Terminal flash_last_change)" -v w_flash_last="$(m Window flash_last_change)" \
  -v t_glide_up="$(m Terminal glide_up)" -v w_glide_up="$(m Window glide_up)" \
  -v t_glide_down="$(m Terminal glide_down)" -v w_glide_down="$(m Window glide_down)" \
  -v t_back="$(m Terminal glide_up_steps_back)" -v w_back="$(m Window glide_up_steps_back)" \
  -v webOurs="$(web Quorvelin 2) $(web Quorvelin 3) $(web Quorvelin 4) $(web Quorvelin 5)" \
  -v webOursSpread="$(webSpread Quorvelin 2) $(webSpread Quorvelin 3) $(webSpread Quorvelin 4) $(webSpread Quorvelin 5)" \
  -v webStatic="$(web static 2) $(web static 3) $(web static 4) $(web static 5)" \
  -v webJsdos="$(web js-dos 2) $(web js-dos 3) $(web js-dos 4) $(web js-dos 5)" \
  -v idle="$idle" '
  function missing(v) { return v == "" || v == "-" }
  function num(v, fmt) { return missing(v) ? "n/a" : sprintf(fmt, v) }
  # measured / reference; a zero reference has no ratio.
  function ratio(a, b) { return missing(a) || missing(b) || b == 0 ? "n/a" : sprintf("%.2f", a / b) }
  # Instructions as 880 k or 3.82 M.
  function big(v) {
    if (missing(v)) return "n/a"
    return v >= 1e6 ? sprintf("%.2f M", v / 1e6) : v >= 1e4 ? sprintf("%.0f k", v / 1e3) : sprintf("%d", v)
  }
  function word(v, i,   a) { split(v, a, " "); return a[i] }
  # A figure over several runs, "median lowest highest", as "median UNIT (lowest-highest)".
  function spread(v, scale, fmt, unit,   a) {
    split(v, a, " ")
    if (missing(a[1])) return "n/a"
    return sprintf(fmt, a[1] / scale) " " unit " (" sprintf(fmt, a[2] / scale) "-" sprintf(fmt, a[3] / scale) ")"
  }
  # A motion, "median lowest highest design" in ms, beside its design; `extra` follows the figure.
  function motion(figure, v, extra, target,   a) {
    split(v, a, " ")
    if (missing(a[1]))
      row(figure, "not recognised", "design " num(a[4], "%.0f ms"), "n/a", target)
    else
      row(figure, sprintf("%.0f ms (%.0f-%.0f)", a[1], a[2], a[3]) extra,
          sprintf("design %.0f ms", a[4]), ratio(a[1], a[4]), target)
  }
  # Bytes of ours and ncurses, "ours256 floor ncurses256 ours16 ncurses16": a row per colour depth.
  function bytes(figure, v, target,   a) {
    split(v, a, " ")
    row(figure ", 256 colours", num(a[1], "%.0f"),
        "ncurses " num(a[3], "%.0f") " (floor " num(a[2], "%.0f") ")", ratio(a[1], a[3]), target)
    row(figure ", 16 colours", num(a[4], "%.0f"), "ncurses " num(a[5], "%.0f"), ratio(a[4], a[5]),
        target)
  }
  function idleRow(figure, cpu, main, extra, target) {
    row(figure, num(cpu, "%.3f %%") (missing(main) ? "" : " (main thread " num(main, "%.3f %%") ")") extra,
        "70 Hz timed wait: " num(refIdle, "%.3f %%"), ratio(cpu, refIdle), target)
  }
  function memory(figure, v, target,   r) {
    r = ratio(word(v, 1), word(rssRef, 1))
    row(figure, spread(v, 1024, "%.1f", "MB"),
        "C program printing a line: " spread(rssRef, 1024, "%.1f", "MB") "; target 8 MB",
        r (missing(word(v, 1)) ? "" : sprintf("; %.2f of 8 MB", word(v, 1) / 8192)), target)
  }
  # A web figure, column `i` of the pages ours, static and js-dos, beside js-dos or the static
  # page; `unit` goes into the printf format (a per cent sign as %%).
  function webRow(figure, i, unit, fmt, against, target,   o, s, j, spreadText) {
    o = word(webOurs, i); s = word(webStatic, i); j = word(webJsdos, i)
    spreadText = word(webOursSpread, i) == "-" ? "" : " (" word(webOursSpread, i) ")"
    if (against == "js-dos")
      row(figure, num(o, fmt unit) spreadText, "js-dos 8: " num(j, fmt unit) "; static page: " num(s, fmt unit),
          ratio(o, j), target)
    else
      row(figure, num(o, fmt unit) spreadText, "static page: " num(s, fmt unit) "; js-dos 8: " num(j, fmt unit),
          ratio(o, s), target)
  }
  function row(figure, measured, reference, r, target) {
    printf "| %s | %s | %s | %s | %s |\n", figure, measured, reference, r, target
  }
  BEGIN {
    row("Figure", "Measured", "Reference or design (same run)", "Ratio (measured / reference)", "Target")
    print "| --- | --- | --- | --- | --- |"
    row("Decoder: main menu (" menuBytes " bytes), time",
        num(decodeNs / 1e3, "%.1f µs") num(decodeNs ? menuBytes / decodeNs * 1e3 : "", " (%.0f MB/s)"),
        "memcpy of 4000 bytes: " num(copyNs, "%.0f ns") num(copyNs ? 4000 / copyNs * 1e3 : "", " (%.0f MB/s)"),
        missing(decodeNs) || missing(copyNs) ? "n/a" : sprintf("%.1f (per byte)", (decodeNs / menuBytes) / (copyNs / 4000)),
        "")
    row("Decoder: instructions per source byte", num(decodeIr / menuBytes, "%.1f"),
        "memcpy: " num(copyIr / 4000, "%.2f") " per byte copied",
        ratio(decodeIr / menuBytes, copyIr / 4000), "at most 5")
    row("Mixer: instructions per output sample, four voices all sounding", num(kitFour, "%s"),
        "four-channel loop: " num(refMix, "%s"), ratio(kitFour, refMix), "at most 1.2 × the loop")
    split(kitTune, tune, " ")
    row("Mixer: the same, playing the tune (" num(tune[2], "%s") " voices sounding on average)",
        num(tune[1], "%s"), "four voices: " num(kitFour, "%s"), ratio(tune[1], kitFour), "")
    bytes("Terminal: bytes, first paint of the main menu", fp, "at most ncurses")
    bytes("Terminal: bytes, one character typed at the cursor", oc, "at most 24")
    bytes("Terminal: bytes per display frame, form opening (slide out, then in)", fo, "at most 1500")
    bytes("Terminal: bytes per display frame, palette fade", ff, "")
    row("Terminal: instructions per full frame", big(oursIr), "ncurses: " big(cursesIr),
        ratio(oursIr, cursesIr), "a tenth of ncurses")
    row("Window: instructions per 720 × 400 frame", big(windowIr), "design 1 M (no ncurses)",
        ratio(windowIr, 1e6), "at most 1 M")
    row("Window: time per 720 × 400 frame", num(frameNs / 1e3, "%.0f µs"),
        "copying a frame: " num(frameCopyNs / 1e3, "%.0f µs"), ratio(frameNs, frameCopyNs), "")
    idleRow("Idle in the menu, terminal (" idle " s)", tIdle, tIdleMain,
            ", " num(tIdleBytes, "%d") " bytes, " num(tIdleThreads, "%d") " thread(s)", "at most 0.1 %, 0 bytes")
    idleRow("Idle in a form field, terminal", fIdle, "",
            ", " num(fIdleBytes, "%d") " bytes, " num(fIdleThreads, "%d") " thread(s)", "near idle, 0 bytes")
    idleRow("Idle in the menu, terminal, `--sound` (music only with a card)", mIdle, "", "",
            "at most 0.2 % above silence")
    idleRow("Idle in the menu, window (Xvfb)", wIdle, wIdleMain, ", " num(wIdleThreads, "%d") " threads",
            "at most 0.5 %")
    idleRow("Idle in a form field, window (Xvfb)", wfIdle, wfIdleMain, "", "near idle")
    row("Idle in a form field, window: wake-ups a second, main thread / other threads",
        num(word(wfWakes, 1), "%.1f") " / " num(word(wfWakes, 2), "%.1f"),
        "cursor phase changes: 8.8 a second", ratio(word(wfWakes, 1), 8.8), "no other thread wakes")
    row("Key to screen in a pty, median / p95", num(keyMedian, "%.2f") " / " num(keyP95, "%.2f ms"),
        "raw echo program: " num(echoMedian, "%.2f ms"), ratio(keyMedian, echoMedian), "")
    row("Start-up: exec to the first line of text", spread(text, 1, "%.1f", "ms"),
        "C program printing a line: " spread(refText, 1, "%.1f", "ms"), ratio(word(text, 1), word(refText, 1)),
        "at most 5 ms")
    row("Start-up: exec to the first frame", spread(frame, 1, "%.0f", "ms"),
        "design 320 ms (the console fade, 64 × 5 ms, comes first)", ratio(word(frame, 1), 320), "")
    row("Window start-up, exec to first present", spread(windowStart, 1, "%.0f", "ms"),
        "terminal, exec to the first line of text: " spread(text, 1, "%.1f", "ms"),
        ratio(word(windowStart, 1), word(text, 1)), "")
    motion("Motion, terminal: the menu appears after exec", t_menu_appear, "", "within 10 %")
    motion("Motion, terminal: the menu slides in", t_slide_in, "", "within 10 %")
    motion("Motion, terminal: a form opens (slide out, then in)", t_form_open, "", "within 10 %")
    motion("Motion, terminal: slide out to the exit screen", t_slide_out, "", "within 10 %")
    motion("Motion, terminal: palette fade (exit picture)", t_fade, "", "within 10 %")
    motion("Motion, terminal: the credits rise", t_credits, "", "within 10 %")
    motion("Motion, terminal: the exit flash", t_flash,
           missing(word(t_flash_last, 1)) ? "" : sprintf("; last change at %.0f ms", word(t_flash_last, 1)),
           "within 10 %")
    motion("Motion, terminal: the sound panel glides up (dummy audio driver)", t_glide_up,
           ", steps back: " num(word(t_back, 1), "%d"), "within 10 %, no step back")
    motion("Motion, terminal: the sound panel glides down (dummy audio driver)", t_glide_down, "", "within 10 %")
    motion("Motion, window: the menu appears after exec", w_menu_appear, "", "within 10 %")
    motion("Motion, window: the menu appears, counted from the first frame of the window", w_menu_after, "",
           "within 10 %")
    motion("Motion, window: the menu slides in", w_slide_in, "", "within 10 %")
    motion("Motion, window: a form opens (slide out, then in)", w_form_open, "", "within 10 %")
    motion("Motion, window: slide out to the exit screen", w_slide_out, "", "within 10 %")
    motion("Motion, window: palette fade (exit picture)", w_fade, "", "within 10 %")
    motion("Motion, window: the credits rise", w_credits, "", "within 10 %")
    motion("Motion, window: the exit flash, to the window closing", w_flash,
           missing(word(w_flash_last, 1)) ? "" : sprintf("; last change at %.0f ms", word(w_flash_last, 1)),
           "within 10 %")
    motion("Motion, window: the sound panel glides up (dummy audio driver)", w_glide_up,
           ", steps back: " num(word(w_back, 1), "%d"), "within 10 %, no step back")
    motion("Motion, window: the sound panel glides down (dummy audio driver)", w_glide_down, "", "within 10 %")
    memory("Peak memory, whole application at the terminal (`--no-sound`)", rss, "at most 8 MB")
    memory("Peak memory, the same answering yes to music", rssMusic, "at most 8 MB")
    memory("Peak memory, the same application headless", rssHeadless, "at most 8 MB")
    webRow("Web page: gzip transfer", 1, " KB", "%.1f", "js-dos", "a tenth of js-dos")
    webRow("Web page: first frame", 2, " ms", "%.0f", "js-dos", "at most 100 ms")
    webRow("Web page: idle, whole browser", 3, " %%", "%.2f", "static",
           "at most 0.2 points above the static page")
    webRow("Web page: PSS, whole browser", 4, " MiB", "%.0f", "static",
           "at most a fifth of what js-dos adds to the static page")
  }'
# The door on slow lines: rows of its own, in the same table.
echo "Door on slow lines (door_link) ..." >&2
"$bench/door_link" 2>/dev/null || echo "| Door on slow lines | n/a | | | |"
