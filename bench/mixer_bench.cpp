// The sound kit's mixer against a plain reference loop doing the same work: four looped 8-bit
// channels, each scaled by a volume, summed and clipped to unsigned 8 bits. Both render the same
// number of samples per iteration; tools/bench_mixer.sh counts their instructions per output
// sample under callgrind.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "assets/music/music_module.h"
#include "env/module_player.h"
#include "pc/memory.h"

namespace {

constexpr size_t kBlock = 512;          // samples per call, as the audio callback asks
constexpr int64_t kIterations = 20000;  // fixed, so that callgrind's totals divide exactly

struct ReferenceChannel {
  const int8_t* data;
  uint32_t position;   // 16.16
  uint32_t step;       // 16.16
  uint32_t loopStart;  // 16.16
  uint32_t loopEnd;    // 16.16
  int32_t volume;      // 0..64
};

// The textbook mixer: per sample, per channel, fetch, scale, advance, wrap; then clip. The
// channels are copied to locals so that the compiler may keep them in registers.
[[gnu::noinline]] void MixReference(std::array<ReferenceChannel, 4>& channels, uint8_t* out,
                                    size_t count) {
  std::array<ReferenceChannel, 4> c = channels;
  for (size_t i = 0; i < count; ++i) {
    int32_t sum = 0;
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
      sum += c[k].data[c[k].position >> 16] * c[k].volume;
      c[k].position += c[k].step;
      if (c[k].position >= c[k].loopEnd) c[k].position -= c[k].loopEnd - c[k].loopStart;
    }
    out[i] = static_cast<uint8_t>(std::clamp((sum >> 7) + 128, 0, 255));
  }
  channels = c;
}

void BM_ReferenceMixer(benchmark::State& state) {
  // Single-cycle waves like the music's instruments, at notes of a chord.
  static std::array<int8_t, 40> waves[4];
  for (int w = 0; w < 4; ++w) {
    for (int i = 0; i < 40; ++i) waves[w][i] = static_cast<int8_t>((i * (w + 3) * 7) % 255 - 127);
  }
  std::array<ReferenceChannel, 4> channels;
  const uint32_t steps[4] = {9000, 23000, 34000, 61000};
  for (int c = 0; c < 4; ++c) {
    channels[c] = {waves[c].data(), 0, steps[c], 0, 40u << 16, 40 + 6 * c};
  }
  std::vector<uint8_t> out(kBlock);
  for (auto _ : state) {
    MixReference(channels, out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["samples"] = static_cast<double>(state.iterations() * kBlock);
}
BENCHMARK(BM_ReferenceMixer)->Iterations(kIterations);

void BM_KitMixer(benchmark::State& state) {
  std::vector<uint8_t> memory(pc::kAddressSpace, 0);
  constexpr uint16_t kSegment = 0x1000;
  std::copy(assets::MusicModule.begin(), assets::MusicModule.end(), memory.begin() + kSegment * 16);
  auto context = std::make_unique<env::PlaybackContext>();
  if (env::StartPlayback(*context, memory, kSegment, 18050) != env::kPlaybackStarted) {
    state.SkipWithError("the music module was refused");
    return;
  }
  // From the start: the run covers the whole song several times over.
  std::vector<uint8_t> out(kBlock);
  for (auto _ : state) {
    env::RenderPlayback(*context, out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["samples"] = static_cast<double>(state.iterations() * kBlock);
}
BENCHMARK(BM_KitMixer)->Iterations(kIterations);

}  // namespace
