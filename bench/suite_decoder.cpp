// The crunched-screen decoder on the real main menu (assets::MainMenuScreen, decoded where the
// program decodes it: row 26, column 1), beside a plain memcpy of one 80 x 25 screen (4000 bytes)
// in the same run.
//
//   suite_decoder                        both timings (Google Benchmark)
//   suite_decoder --callgrind=decoder N  N decodes and nothing else, for callgrind; prints the
//   suite_decoder --callgrind=copy N     source bytes (decoder) or bytes copied (copy) per call

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "assets/screens.h"
#include "pc/memory.h"
#include "screen/uncrunch.h"

namespace {

constexpr size_t kScreenBytes = 4000;

[[gnu::noinline]] void DecodeMenu(pc::Memory& memory) {
  screen::UncrunchScreen(memory, assets::MainMenuScreen, 26, 1,
                         static_cast<uint16_t>(assets::MainMenuScreen.size()));
}

[[gnu::noinline]] void CopyScreen(pc::Memory& memory) {
  std::memcpy(memory.At(pc::kColourText), memory.At(pc::kColourText + 25 * 160), kScreenBytes);
}

void BM_UncrunchMainMenu(benchmark::State& state) {
  auto memory = std::make_unique<pc::Memory>();
  for (auto _ : state) {
    DecodeMenu(*memory);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(static_cast<size_t>(state.iterations()) *
                                               assets::MainMenuScreen.size()));
  state.counters["source_bytes"] = static_cast<double>(assets::MainMenuScreen.size());
}
BENCHMARK(BM_UncrunchMainMenu);

void BM_MemcpyScreen(benchmark::State& state) {
  auto memory = std::make_unique<pc::Memory>();
  for (auto _ : state) {
    CopyScreen(*memory);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(
      static_cast<int64_t>(static_cast<size_t>(state.iterations()) * kScreenBytes));
}
BENCHMARK(BM_MemcpyScreen);

}  // namespace

int main(int argc, char** argv) {
  constexpr std::string_view kCallgrind = "--callgrind=";
  if (argc == 3 && std::string_view(argv[1]).starts_with(kCallgrind)) {
    const std::string_view what = std::string_view(argv[1]).substr(kCallgrind.size());
    const long calls = std::strtol(argv[2], nullptr, 10);
    auto memory = std::make_unique<pc::Memory>();
    for (long n = 0; n < calls; ++n) {
      if (what == "decoder") {
        DecodeMenu(*memory);
      } else {
        CopyScreen(*memory);
      }
      benchmark::ClobberMemory();
    }
    std::printf("%zu\n", what == "decoder" ? assets::MainMenuScreen.size() : kScreenBytes);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
