// The window front end's cost of one 720 x 400 frame of the real main menu, beside copying a
// finished frame of the same size (the C library's memcpy of its 288000 pixels): what showing a
// frame costs at the least once it exists.
//
//   suite_window                       both timings (Google Benchmark)
//   suite_window --callgrind=frame N   N frames and nothing else, for an instruction count
//   suite_window --callgrind=copy N    N copies

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "assets/screens.h"
#include "host/picture/font.h"
#include "host/picture/text_renderer.h"
#include "pc/machine.h"
#include "screen/uncrunch.h"

namespace {

struct Menu {
  pc::VirtualClock clock;
  pc::Machine machine{clock};
  pc::Picture picture;
  Menu() {
    machine.Con().TextMode(3);
    screen::UncrunchScreen(machine.Mem(), assets::MainMenuScreen, 1, 1,
                           static_cast<uint16_t>(assets::MainMenuScreen.size()));
    picture = machine.Snapshot();
  }
};

[[gnu::noinline]] void DrawFrame(const host::picture::VgaTextRenderer& renderer,
                                 const pc::Picture& picture, host::picture::Image& image) {
  renderer.Render(picture, image);
}

[[gnu::noinline]] void CopyFrame(host::picture::Image& to, const host::picture::Image& from) {
  std::memcpy(to.pixels.data(), from.pixels.data(), from.pixels.size() * sizeof(uint32_t));
}

void BM_WindowFrameMainMenu(benchmark::State& state) {
  static Menu* menu = new Menu();
  const auto font = host::picture::VgaFont::Load(host::picture::VgaFont::DefaultPath());
  const host::picture::VgaTextRenderer renderer(font);
  host::picture::Image image;
  DrawFrame(renderer, menu->picture, image);
  for (auto _ : state) {
    DrawFrame(renderer, menu->picture, image);
    benchmark::DoNotOptimize(image.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WindowFrameMainMenu);

void BM_CopyFrame(benchmark::State& state) {
  host::picture::Image from, to;
  from.pixels.assign(720 * 400, 0xFF123456);
  to.pixels.resize(720 * 400);
  for (auto _ : state) {
    CopyFrame(to, from);
    benchmark::DoNotOptimize(to.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyFrame);

}  // namespace

int main(int argc, char** argv) {
  constexpr std::string_view kCallgrind = "--callgrind=";
  if (argc == 3 && std::string_view(argv[1]).starts_with(kCallgrind)) {
    const std::string_view what = std::string_view(argv[1]).substr(kCallgrind.size());
    const long frames = std::strtol(argv[2], nullptr, 10);
    Menu menu;
    const auto font = host::picture::VgaFont::Load(host::picture::VgaFont::DefaultPath());
    const host::picture::VgaTextRenderer renderer(font);
    host::picture::Image image, copy;
    renderer.Render(menu.picture, image);  // sizes the frame once, as the window keeps it
    copy = image;
    for (long n = 0; n < frames; ++n) {
      if (what == "frame") {
        DrawFrame(renderer, menu.picture, image);
      } else {
        CopyFrame(copy, image);
      }
      benchmark::DoNotOptimize(image.pixels.data());
      benchmark::DoNotOptimize(copy.pixels.data());
    }
    std::printf("%d\n", image.width * image.height);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
