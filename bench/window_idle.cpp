// CPU use of the window front end while the program waits for a key with nothing changing on
// screen, as in the main menu. Target: at most 0.5% of a core. Run under a display (for example
// `xvfb-run -a build/bench/window_bench --benchmark_filter=Idle`): with SDL's offscreen driver,
// which cannot sleep in an event wait, the figure is the driver's polling, not the front end's.

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>

#include "host/window/window_host.h"
#include "pc/machine.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

Uint32 PushQuit(Uint32, void*) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  return 0;
}

void IdleInKeyWait(benchmark::State& state) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
  }
  const auto idle = std::chrono::milliseconds(state.range(0));
  double cpu = 0, wall = 0;
  std::string driver;
  for (auto _ : state) {
    host::window::RunInWindow(host::window::WindowOptions{}, [&](pc::Machine& machine) {
      // A menu-like screen with the cursor hidden; then the program waits for a key.
      machine.Con().TextMode(3);
      machine.OutWord(0x3D4, 0x200A);
      machine.Con().TextAttr = 0x4B;
      machine.Con().Write(" 1. Reviewer ");
      machine.Delay(200);  // the screen is presented and settled
      driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?";
      const SDL_TimerID timer = SDL_AddTimer(static_cast<Uint32>(idle.count()), PushQuit, nullptr);
      const double cpu0 = CpuSeconds();
      const auto wall0 = std::chrono::steady_clock::now();
      try {
        machine.Con().ReadKey();
      } catch (const pc::Shutdown&) {
      }
      cpu += CpuSeconds() - cpu0;
      wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
      SDL_RemoveTimer(timer);
      return 0;
    });
  }
  state.counters["cpu_percent_of_a_core"] = wall > 0 ? 100.0 * cpu / wall : 0;
  state.SetLabel("video driver " + driver);
}

BENCHMARK(IdleInKeyWait)
    ->Arg(5000)
    ->ArgName("ms")
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
