// Whole-process figures of the real program (the quorvelin binary), each beside a reference
// process measured the same way in the same run:
// - CPU and bytes sent while the main menu waits for a key, 10 s, in the terminal (without and
//   with music) and in the window, and the same in the Coder's form's first field (terminal and
//   window, with how often the window's main thread and its other threads wake); reference: a
//   loop that wakes at the display rate (70 Hz) and finds nothing to do;
// - key-to-screen latency in a pty (a cursor key in the menu until the new highlight starts to
//   arrive); reference: a raw-mode program that echoes each byte back;
// - start-up: exec to the first console line with text in it (not a bare line break) and to the
//   first frame; reference: exec to the line of a C program that only prints one
//   (reference_line, beside this benchmark);
// - peak memory (ru_maxrss) of a whole application typed at the terminal (and run headless, with
//   neither terminal nor audio); reference: the same for reference_line.
// Every run uses the default set-up: no audio driver is forced (SDL_AUDIODRIVER is unset), so a
// machine without a sound card answers "No Sound Blaster Found!" as a user's would. Start-up and
// memory are medians of several runs, with the lowest and highest beside them.
//
//   suite_process --quorvelin=PATH [--idle_seconds=N] [benchmark options]
// The window figures need a display (run under xvfb-run) and xdotool; without a display they are
// skipped.

#include <benchmark/benchmark.h>
#include <limits.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/ptyharness/pty_session.h"

namespace {

using namespace std::chrono_literals;
using tools::ptyharness::PtyOptions;
using tools::ptyharness::PtySession;
namespace fs = std::filesystem;

std::string quorvelinPath, selfPath, referencePath;
int idleSeconds = 10;

// Nanoseconds on the CPU so far of every thread of `pid` (the audio output runs one of its
// own), and of its main thread alone.
struct CpuNanos {
  uint64_t all = 0, main = 0;
};
CpuNanos ProcessCpuNanos(pid_t pid) {
  CpuNanos cpu;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream schedstat(task.path() / "schedstat");
    uint64_t ns = 0;
    if (!(schedstat >> ns)) continue;
    cpu.all += ns;
    if (task.path().filename() == std::to_string(pid)) cpu.main = ns;
  }
  return cpu;
}

// A scratch directory as the program's current drive and config home, so that nothing of the
// user's is read and the application files go nowhere that matters.
struct Scratch {
  fs::path path;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "quorvelin-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

PtyOptions Options(const Scratch& scratch) {
  PtyOptions o;
  o.directory = scratch.path.string();
  o.setEnvironment = {{"TERM", "xterm-256color"}, {"XDG_CONFIG_HOME", scratch.path.string()}};
  o.unsetEnvironment = {"COLORTERM", "NO_COLOR", "SDL_AUDIODRIVER"};
  return o;
}

// Median, lowest and highest of several runs as counters NAME, NAME_min and NAME_max.
void ReportRuns(benchmark::State& state, const std::string& name, std::vector<double> runs) {
  if (runs.empty()) return;
  std::sort(runs.begin(), runs.end());
  state.counters[name] = runs[runs.size() / 2];
  state.counters[name + "_min"] = runs.front();
  state.counters[name + "_max"] = runs.back();
}

// Pumps until nothing has arrived for `quiet`; false if that did not happen within `limit`.
bool WaitQuiet(PtySession& pty, std::chrono::milliseconds quiet, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (pty.Pump(quiet) == 0) return true;
  }
  return false;
}

// Into the screen phase, the terminal's query answered as a plain xterm would, and on until the
// main menu has slid in and the program waits for a key.
bool ReachMenu(PtySession& pty) {
  if (!pty.WaitForText("\x1b[?1049h", 15s)) return false;
  if (pty.WaitForText("\x1b[c", 2s)) pty.Type("\x1b[?62;22c");
  return WaitQuiet(pty, 1000ms, 20s);
}

struct Idle {
  double cpuPercent = 0, mainThreadPercent = 0;
  size_t bytes = 0;
  size_t threads = 0;  // at the end of the measurement
};

size_t ThreadCount(pid_t pid) {
  std::error_code ec;
  size_t n = 0;
  for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec);
       !ec && it != fs::directory_iterator(); it.increment(ec)) {
    ++n;
  }
  return n;
}

Idle MeasureIdle(pid_t pid, PtySession* pty) {
  const size_t before = pty ? pty->Output().size() : 0;
  const CpuNanos cpu0 = ProcessCpuNanos(pid);
  const auto wall0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
  const CpuNanos cpu1 = ProcessCpuNanos(pid);
  const double wall =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - wall0).count();
  Idle idle;
  idle.cpuPercent = 100.0 * static_cast<double>(cpu1.all - cpu0.all) / wall;
  idle.mainThreadPercent = 100.0 * static_cast<double>(cpu1.main - cpu0.main) / wall;
  idle.threads = ThreadCount(pid);
  if (pty) {
    pty->Pump(0ms);
    idle.bytes = pty->Output().size() - before;
  }
  return idle;
}

void Report(benchmark::State& state, const Idle& idle) {
  state.counters["cpu_percent"] = idle.cpuPercent;
  state.counters["main_thread_percent"] = idle.mainThreadPercent;
  state.counters["bytes_sent"] = static_cast<double>(idle.bytes);
  state.counters["threads"] = static_cast<double>(idle.threads);
}

// In the menu, or with `inForm` in the Coder's form, where the field editor waits through the
// key reader's polling loop (key tests and mouse polls) rather than one blocking read.
void TerminalIdle(benchmark::State& state, bool music, bool inForm = false) {
  for (auto _ : state) {
    Scratch scratch;
    PtySession pty({quorvelinPath, music ? "--sound" : "--no-sound"}, Options(scratch));
    if (!ReachMenu(pty)) {
      state.SkipWithError("the menu did not appear");
      break;
    }
    if (inForm) {
      pty.Type("3");
      if (!WaitQuiet(pty, 1000ms, 20s)) {
        state.SkipWithError("the form did not settle");
        break;
      }
    }
    Report(state, MeasureIdle(pty.Pid(), &pty));
    pty.Signal(SIGTERM);
    pty.WaitExit(5s);
  }
}

void BM_TerminalIdleInMenu(benchmark::State& state) { TerminalIdle(state, false); }
void BM_TerminalIdleInMenuWithMusic(benchmark::State& state) { TerminalIdle(state, true); }
void BM_TerminalIdleInForm(benchmark::State& state) { TerminalIdle(state, false, true); }

void BM_ReferenceTimedWait70Hz(benchmark::State& state) {
  for (auto _ : state) {
    Scratch scratch;
    PtySession pty({selfPath, "--reference=wait"}, Options(scratch));
    pty.WaitForText("waiting", 5s);
    Report(state, MeasureIdle(pty.Pid(), &pty));
  }
}

// CPU share of every thread of `pid` over the next `span`, in percent of a core.
double CpuPercentOver(pid_t pid, std::chrono::milliseconds span) {
  const uint64_t before = ProcessCpuNanos(pid).all;
  const auto wall0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(span);
  const uint64_t after = ProcessCpuNanos(pid).all;
  const double wall =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - wall0).count();
  return 100.0 * static_cast<double>(after - before) / wall;
}

// The window program has finished drawing and waits for a key: a second in which its threads
// used under 2 % of a core, or, when it keeps drawing while it waits (a blinking cursor on a
// slow, loaded machine), two seconds in a row each under a third of the busiest second before them
// (a slide or fade, at 70 frames a second, costs several times that). `busy` tells whether some
// second was busier than 2 % (something was drawn).
struct Settled {
  bool settled = false, busy = false;
};
Settled WaitSettled(pid_t pid, std::chrono::seconds limit) {
  constexpr double kQuietPercent = 2.0;
  Settled s;
  double busiest = 0;
  int calmSeconds = 0;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    const double percent = CpuPercentOver(pid, 1000ms);
    if (percent < kQuietPercent) {
      s.settled = true;
      return s;
    }
    s.busy = true;
    calmSeconds = percent < busiest / 3 ? calmSeconds + 1 : 0;
    if (calmSeconds == 2) {
      s.settled = true;
      return s;
    }
    busiest = std::max(busiest, percent);
  }
  return s;
}

// The first line `command` prints through the shell, "" when it prints none.
std::string FirstLine(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "";
  char line[256] = {};
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  pclose(pipe);
  std::string text = got ? line : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Context switches so far (each a wake-up or a preemption) of the main thread of `pid` and of all
// its other threads together.
struct Wakes {
  uint64_t main = 0, others = 0;
};
Wakes ThreadWakes(pid_t pid) {
  Wakes wakes;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream status(task.path() / "status");
    uint64_t n = 0;
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("voluntary_ctxt_switches:") ||
          line.starts_with("nonvoluntary_ctxt_switches:")) {
        n += std::strtoull(line.c_str() + line.find(':') + 1, nullptr, 10);
      }
    }
    (task.path().filename() == std::to_string(pid) ? wakes.main : wakes.others) += n;
  }
  return wakes;
}

// The window in the menu, or with `inForm` in the Coder's form (the key typed with xdotool into
// the window, found by its title), once it has settled.
void WindowIdle(benchmark::State& state, bool inForm) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display (run under xvfb-run)");
    for (auto _ : state) {
    }
    return;
  }
  for (auto _ : state) {
    Scratch scratch;
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(scratch.path.c_str()) != 0) _exit(126);
      setenv("XDG_CONFIG_HOME", scratch.path.c_str(), 1);
      unsetenv("SDL_AUDIODRIVER");
      execl(quorvelinPath.c_str(), quorvelinPath.c_str(), "--window", "--no-sound",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto stop = [&] {
      int status = 0;
      kill(pid, SIGTERM);
      waitpid(pid, &status, 0);
    };
    const std::string window =
        FirstLine("timeout 15 xdotool search --sync --name '^Quorvelin$' 2>/dev/null");
    if (window.empty() || !WaitSettled(pid, 20s).settled) {
      state.SkipWithError("the window's menu did not appear and settle");
      stop();
      break;
    }
    if (inForm) {
      if (std::system(("xdotool key --window " + window + " 3").c_str()) != 0) {
        state.SkipWithError("xdotool could not type into the window");
        stop();
        break;
      }
      const Settled form = WaitSettled(pid, 20s);
      if (!form.settled || !form.busy) {
        state.SkipWithError(form.busy ? "the form did not settle" : "the form did not open");
        stop();
        break;
      }
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      state.SkipWithError("the window program ended early");
      break;
    }
    // The cursor blinks in a form field: the main thread wakes at each phase change (70.086 / 8
    // a second) and no other thread should wake at all.
    const Wakes wakes0 = ThreadWakes(pid);
    const auto wall0 = std::chrono::steady_clock::now();
    Report(state, MeasureIdle(pid, nullptr));
    const Wakes wakes1 = ThreadWakes(pid);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    state.counters["main_wakes_per_s"] = static_cast<double>(wakes1.main - wakes0.main) / seconds;
    state.counters["other_wakes_per_s"] =
        static_cast<double>(wakes1.others - wakes0.others) / seconds;
    stop();
  }
}

void BM_WindowIdleInMenu(benchmark::State& state) { WindowIdle(state, false); }
void BM_WindowIdleInForm(benchmark::State& state) { WindowIdle(state, true); }

// Milliseconds from typing `key` until the first byte in answer arrives, `count` times.
std::vector<double> Latencies(PtySession& pty, const std::vector<std::string>& keys, int count) {
  std::vector<double> ms;
  for (int i = 0; i < count; ++i) {
    WaitQuiet(pty, 50ms, 5s);
    const size_t before = pty.Output().size();
    const auto typed = std::chrono::steady_clock::now();
    pty.Type(keys[static_cast<size_t>(i) % keys.size()]);
    if (!pty.WaitFor([&](std::string_view out) { return out.size() > before; }, 2s)) break;
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - typed)
                     .count());
  }
  std::sort(ms.begin(), ms.end());
  return ms;
}

void ReportLatency(benchmark::State& state, const std::vector<double>& ms) {
  if (ms.empty()) {
    state.SkipWithError("no answer to the keys");
    return;
  }
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
}

void BM_KeyToScreen(benchmark::State& state) {
  for (auto _ : state) {
    Scratch scratch;
    PtySession pty({quorvelinPath, "--no-sound"}, Options(scratch));
    if (!ReachMenu(pty)) {
      state.SkipWithError("the menu did not appear");
      break;
    }
    // Right and Left move the menu's highlight: one small frame each.
    ReportLatency(state, Latencies(pty, {"\x1b[C", "\x1b[D"}, 40));
    pty.Signal(SIGTERM);
    pty.WaitExit(5s);
  }
}

void BM_ReferenceEchoLatency(benchmark::State& state) {
  for (auto _ : state) {
    Scratch scratch;
    PtySession pty({selfPath, "--reference=echo"}, Options(scratch));
    pty.WaitForText("echoing", 5s);
    ReportLatency(state, Latencies(pty, {"a", "b"}, 40));
  }
}

struct Startup {
  std::vector<double> firstText, firstFrame;
};

// The first output that holds a letter: a line of text, not the bare line break before it.
bool HasText(std::string_view out) {
  return std::any_of(out.begin(), out.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

double MillisecondsSince(PtySession& pty) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - pty.Started())
      .count();
}

void BM_Startup(benchmark::State& state) {
  Startup s;
  for (auto _ : state) {
    Scratch scratch;
    PtySession pty({quorvelinPath, "--no-sound"}, Options(scratch));
    if (pty.WaitFor(HasText, 15s)) s.firstText.push_back(MillisecondsSince(pty));
    // The first frame: the alternate screen entered and its first picture drawn after it.
    const bool framed = pty.WaitFor(
        [](std::string_view out) {
          const size_t at = out.find("\x1b[?1049h");
          return at != std::string_view::npos &&
                 out.find("\x1b[", at + 8) != std::string_view::npos && out.size() > at + 200;
        },
        15s);
    if (framed) s.firstFrame.push_back(MillisecondsSince(pty));
    pty.Signal(SIGTERM);
    pty.WaitExit(5s);
  }
  ReportRuns(state, "first_text_ms", s.firstText);
  ReportRuns(state, "first_frame_ms", s.firstFrame);
}

void BM_ReferenceStartup(benchmark::State& state) {
  Startup s;
  for (auto _ : state) {
    Scratch scratch;
    PtySession pty({referencePath}, Options(scratch));
    if (pty.WaitFor(HasText, 5s)) s.firstText.push_back(MillisecondsSince(pty));
    pty.WaitExit(5s);
  }
  ReportRuns(state, "first_text_ms", s.firstText);
}

void PeakMemory(benchmark::State& state, bool music) {
  std::vector<double> kib;
  for (auto _ : state) {
    Scratch scratch;
    PtySession pty({quorvelinPath, music ? "--sound" : "--no-sound"}, Options(scratch));
    if (!ReachMenu(pty)) {
      state.SkipWithError("the menu did not appear");
      break;
    }
    // A whole application: the Coder's form, two answers, F10, the abbreviation, out to DOS.
    for (const char* keys : {"3", "Null Pointer\r", "Ilo Tann", "\x1b[21~", "ab", "\r", "x"}) {
      pty.Type(keys);
      WaitQuiet(pty, 300ms, 10s);
    }
    const auto code = pty.WaitExit(15s);
    if (code != 0 || !fs::exists(scratch.path / "AB-CODE.APP")) {
      state.SkipWithError("the application was not written");
      break;
    }
    kib.push_back(static_cast<double>(pty.Usage().ru_maxrss));
  }
  ReportRuns(state, "peak_rss_kib", kib);
}

void BM_PeakMemory(benchmark::State& state) { PeakMemory(state, false); }
void BM_PeakMemoryWithMusic(benchmark::State& state) { PeakMemory(state, true); }

// The same application on the headless host: no terminal, no audio output.
void BM_PeakMemoryHeadless(benchmark::State& state) {
  std::vector<double> kib;
  for (auto _ : state) {
    Scratch scratch;
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(scratch.path.c_str()) != 0) _exit(126);
      setenv("XDG_CONFIG_HOME", scratch.path.c_str(), 1);
      if (!freopen("/dev/null", "w", stdout)) _exit(126);
      execl(quorvelinPath.c_str(), quorvelinPath.c_str(), "--headless", "--no-sound", "--keys",
            "3Null Pointer<Enter>Ilo Tann<F10>ab<Enter>x", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the headless run failed");
      break;
    }
    kib.push_back(static_cast<double>(usage.ru_maxrss));
  }
  ReportRuns(state, "peak_rss_kib", kib);
}

void BM_ReferencePeakMemory(benchmark::State& state) {
  std::vector<double> kib;
  for (auto _ : state) {
    Scratch scratch;
    PtySession pty({referencePath}, Options(scratch));
    pty.WaitExit(5s);
    kib.push_back(static_cast<double>(pty.Usage().ru_maxrss));
  }
  ReportRuns(state, "peak_rss_kib", kib);
}

// The reference processes, run from this same binary.
int Reference(std::string_view what) {
  if (what == "wait") {
    std::puts("waiting");
    std::fflush(stdout);
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    constexpr long kFrameNanos = 1'000'000'000L * 1000 / 70086;  // one VGA frame
    for (;;) {
      next.tv_nsec += kFrameNanos;
      if (next.tv_nsec >= 1'000'000'000L) {
        next.tv_nsec -= 1'000'000'000L;
        ++next.tv_sec;
      }
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
  }
  if (what == "echo") {
    termios t{};
    tcgetattr(0, &t);
    cfmakeraw(&t);
    tcsetattr(0, TCSANOW, &t);
    (void)!write(1, "echoing\r\n", 9);
    char c;
    while (read(0, &c, 1) == 1) (void)!write(1, &c, 1);
    return 0;
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  char self[PATH_MAX] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) > 0) selfPath = self;
  referencePath = (fs::path(selfPath).parent_path() / "reference_line").string();
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--reference=")) return Reference(arg.substr(12));
    if (arg.starts_with("--quorvelin=")) {
      quorvelinPath = fs::absolute(std::string(arg.substr(12))).string();
    } else if (arg.starts_with("--idle_seconds=")) {
      idleSeconds = std::max(1, std::atoi(argv[i] + 15));
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (quorvelinPath.empty()) {
    std::fprintf(stderr, "usage: %s --quorvelin=PATH [--idle_seconds=N]\n", argv[0]);
    return 2;
  }
  auto once = [](const char* name, void (*fn)(benchmark::State&), int iterations = 1) {
    benchmark::RegisterBenchmark(name, fn)
        ->Iterations(iterations)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  };
  once("BM_TerminalIdleInMenu", BM_TerminalIdleInMenu);
  once("BM_TerminalIdleInMenuWithMusic", BM_TerminalIdleInMenuWithMusic);
  once("BM_TerminalIdleInForm", BM_TerminalIdleInForm);
  once("BM_WindowIdleInMenu", BM_WindowIdleInMenu);
  once("BM_WindowIdleInForm", BM_WindowIdleInForm);
  once("BM_ReferenceTimedWait70Hz", BM_ReferenceTimedWait70Hz);
  once("BM_KeyToScreen", BM_KeyToScreen);
  once("BM_ReferenceEchoLatency", BM_ReferenceEchoLatency);
  once("BM_Startup", BM_Startup, 10);
  once("BM_ReferenceStartup", BM_ReferenceStartup, 10);
  once("BM_PeakMemory", BM_PeakMemory, 5);
  once("BM_PeakMemoryWithMusic", BM_PeakMemoryWithMusic, 5);
  once("BM_PeakMemoryHeadless", BM_PeakMemoryHeadless, 5);
  once("BM_ReferencePeakMemory", BM_ReferencePeakMemory, 5);
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
