// The terminal front end as a process in a pseudo-terminal (the demo program of tests/terminal,
// built beside this benchmark): CPU and bytes while it waits for a key in a polling loop for
// 10 s, time from exec to its first console line, and its peak memory. For scale, the same
// figures for a plain 70 Hz timed wait (what a frame-paced loop costs when it has nothing to do).
// The real program (the quorvelin executable of the same build) is measured the same way.
//   terminal_session_bench [--demo=PATH] [--quorvelin=PATH] [--idle_seconds=N]

#include <benchmark/benchmark.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tools/ptyharness/pty_session.h"

namespace {

using namespace std::chrono_literals;
using tools::ptyharness::PtyOptions;
using tools::ptyharness::PtySession;

std::string demoPath, quorvelinPath;
int idleSeconds = 10;

PtyOptions Options() {
  PtyOptions o;
  o.setEnvironment.push_back({"TERM", "xterm-256color"});
  o.unsetEnvironment.push_back("COLORTERM");
  return o;
}

// CPU share and bytes of a process that has reached its idle state, over `idleSeconds`.
void MeasureIdle(benchmark::State& state, PtySession& pty) {
  pty.Pump(200ms);  // the first frame and any stragglers
  while (pty.Pump(50ms) > 0) {
  }
  const size_t bytesBefore = pty.Output().size();
  const auto cpuBefore = pty.CpuTime();
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
  const auto cpu = pty.CpuTime() - cpuBefore;
  const auto wall = std::chrono::steady_clock::now() - start;
  pty.Pump(0ms);
  state.counters["cpu_percent"] =
      100.0 * static_cast<double>(cpu.count()) /
      static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(wall).count());
  state.counters["bytes_sent"] = static_cast<double>(pty.Output().size() - bytesBefore);
}

void BM_IdleKeyWait(benchmark::State& state) {
  for (auto _ : state) {
    PtySession pty({demoPath, "--idle"}, Options());
    if (!pty.WaitForText("Idle", 5s)) state.SkipWithError("the demo did not start");
    MeasureIdle(state, pty);
    pty.Type("q");
    pty.WaitExit(5s);
  }
}

// The real program idle in its main menu (no sound: the figure is the front end's).
void BM_IdleMenuQuorvelin(benchmark::State& state) {
  for (auto _ : state) {
    PtySession pty({quorvelinPath, "--no-sound"}, Options());
    if (!pty.WaitForText("Reviewer", 10s)) state.SkipWithError("no menu");
    std::this_thread::sleep_for(1s);  // the slide-in
    MeasureIdle(state, pty);
    pty.Signal(SIGTERM);
    pty.WaitExit(5s);
  }
}

void BM_IdleReferenceTimedWait70Hz(benchmark::State& state) {
  // A loop that wakes at the display rate to look for work and finds none.
  for (auto _ : state) {
    PtySession pty({"/bin/sh", "-c",
                    "exec python3 -c 'import time\nwhile True: time.sleep(1/70.086)' 2>/dev/null "
                    "|| while :; do sleep 0.0143; done"},
                   Options());
    MeasureIdle(state, pty);
  }
}

// From fork to the first byte the harness reads, for `command` printing `text`.
void Startup(benchmark::State& state, const std::vector<std::string>& command,
             std::string_view text) {
  std::vector<double> times;
  for (auto _ : state) {
    PtySession pty(command, Options());
    if (!pty.WaitForText(text, 5s)) state.SkipWithError("no output");
    const auto first = pty.FirstOutput().value_or(pty.Started());
    times.push_back(std::chrono::duration<double, std::milli>(first - pty.Started()).count());
    pty.Signal(SIGTERM);
    pty.WaitExit(5s);
  }
  std::sort(times.begin(), times.end());
  state.counters["median_ms"] = times[times.size() / 2];
  state.counters["max_ms"] = times.back();
}

void BM_StartupToFirstConsoleLine(benchmark::State& state) {
  Startup(state, {demoPath}, "Terminal demo");
}

void BM_StartupQuorvelin(benchmark::State& state) {
  Startup(state, {quorvelinPath, "--no-sound"}, "No Sound Blaster Found!");
}

// The same measure for a program that only prints a line: what fork, exec, the dynamic loader
// and the pty take on this machine.
void BM_StartupReferenceEcho(benchmark::State& state) {
  Startup(state, {"/bin/echo", "Terminal demo"}, "Terminal demo");
}

void BM_PeakMemory(benchmark::State& state) {
  for (auto _ : state) {
    PtySession pty({demoPath}, Options());
    pty.WaitForText("Press a key... ", 5s);
    pty.Type("\r");
    pty.WaitForText("Quorvelin terminal", 5s);
    // A few screens' worth of work: keys, a blink, a resize.
    pty.Type("abcb");
    pty.Resize(120, 40);
    pty.Pump(200ms);
    pty.Type("\x1b");
    pty.WaitExit(5s);
    state.counters["peak_rss_kib"] = static_cast<double>(pty.Usage().ru_maxrss);
  }
}

// The real program through a menu cycle into a form, back out and to its exit screen.
void BM_PeakMemoryQuorvelin(benchmark::State& state) {
  for (auto _ : state) {
    PtySession pty({quorvelinPath, "--no-sound"}, Options());
    pty.WaitForText("Reviewer", 10s);
    std::this_thread::sleep_for(800ms);
    pty.Type("1");
    std::this_thread::sleep_for(800ms);
    pty.Type("Handle\r");
    pty.Type("\x1b");
    std::this_thread::sleep_for(1500ms);
    pty.Type("\x1b");
    pty.WaitExit(20s);
    state.counters["peak_rss_kib"] = static_cast<double>(pty.Usage().ru_maxrss);
  }
}

}  // namespace

int main(int argc, char** argv) {
  char self[PATH_MAX] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) > 0) {
    const auto build = std::filesystem::path(self).parent_path().parent_path();
    demoPath = (build / "tests" / "terminal" / "terminal_demo").string();
    quorvelinPath = (build / "quorvelin").string();
  }
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--demo=", 7) == 0) {
      demoPath = argv[i] + 7;
    } else if (std::strncmp(argv[i], "--quorvelin=", 12) == 0) {
      quorvelinPath = argv[i] + 12;
    } else if (std::strncmp(argv[i], "--idle_seconds=", 15) == 0) {
      idleSeconds = std::max(1, std::atoi(argv[i] + 15));
    } else {
      rest.push_back(argv[i]);
    }
  }
  int restCount = static_cast<int>(rest.size());
  benchmark::RegisterBenchmark("BM_IdleKeyWait", BM_IdleKeyWait)->Iterations(1)->UseRealTime();
  benchmark::RegisterBenchmark("BM_IdleMenuQuorvelin", BM_IdleMenuQuorvelin)
      ->Iterations(1)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_IdleReferenceTimedWait70Hz", BM_IdleReferenceTimedWait70Hz)
      ->Iterations(1)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_StartupToFirstConsoleLine", BM_StartupToFirstConsoleLine)
      ->Iterations(20)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_StartupQuorvelin", BM_StartupQuorvelin)
      ->Iterations(20)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_StartupReferenceEcho", BM_StartupReferenceEcho)
      ->Iterations(20)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_PeakMemory", BM_PeakMemory)->Iterations(1)->UseRealTime();
  benchmark::RegisterBenchmark("BM_PeakMemoryQuorvelin", BM_PeakMemoryQuorvelin)
      ->Iterations(1)
      ->UseRealTime();
  benchmark::Initialize(&restCount, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
