// The sound kit's mixer against a plain reference loop doing the same work: four looped 8-bit
// channels, each scaled by a volume, summed and clipped to unsigned 8 bits. The kit plays twice:
// the real tune (where some voices rest or have died away at times, so fewer than four sound on
// average; the "voices" counter gives how many) and a module whose four voices all sound for the
// whole run, which is the reference's own load. All render the same number of samples per
// iteration; tools/bench_mixer.sh counts their instructions per output sample under callgrind,
// inside RenderTune, RenderFourVoices and MixReference.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "assets/music/music_module.h"
#include "env/module_format.h"
#include "env/module_player.h"
#include "tools/modbuild/module_writer.h"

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
    for (size_t k = 0; k < 4; ++k) {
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
  for (size_t w = 0; w < 4; ++w) {
    for (size_t i = 0; i < 40; ++i) {
      waves[w][i] = static_cast<int8_t>(static_cast<int>(i * (w + 3) * 7 % 255) - 127);
    }
  }
  std::array<ReferenceChannel, 4> channels;
  const uint32_t steps[4] = {9000, 23000, 34000, 61000};
  for (size_t c = 0; c < 4; ++c) {
    channels[c] = {waves[c].data(), 0, steps[c], 0, 40u << 16, static_cast<int>(40 + 6 * c)};
  }
  std::vector<uint8_t> out(kBlock);
  for (auto _ : state) {
    MixReference(channels, out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["samples"] = static_cast<double>(static_cast<size_t>(state.iterations()) * kBlock);
}
BENCHMARK(BM_ReferenceMixer)->Iterations(kIterations);

constexpr uint32_t kRate = 18050;  // the kit's output rate

// The kit's mixer, behind a name of its own per module so that callgrind separates the two.
[[gnu::noinline]] void RenderTune(env::PlaybackContext& context, uint8_t* out, size_t count) {
  env::RenderPlayback(context, out, count);
}
[[gnu::noinline]] void RenderFourVoices(env::PlaybackContext& context, uint8_t* out, size_t count) {
  env::RenderPlayback(context, out, count);
}

// Voices the mixer reads this block: a sample and a nonzero envelope (MixBlock skips the rest).
int SoundingVoices(const env::PlaybackContext& context) {
  int n = 0;
  for (uint8_t i = 0; i < context.channelCount; ++i) {
    n += context.channels[i].data != nullptr && context.channels[i].envelope > 0;
  }
  return n;
}

// Four channels, each holding one note on its own looped single-cycle wave of 40 bytes (as the
// tune's instruments are) at full sustain, retriggered at every order: all four always sound.
std::vector<uint8_t> FourVoiceModule() {
  namespace mf = env::module_format;
  tools::ModuleContents m;
  m.title = "FOUR VOICES";
  m.channels = 4;
  m.rowsPerOrder = 64;
  m.speed = 8;
  m.amplification = 16;
  const uint8_t notes[4] = {45, 52, 57, 60};  // A-3 E-4 A-4 C-5
  for (uint8_t c = 0; c < 4; ++c) {
    tools::ModuleSample sample;
    for (int i = 0; i < 40; ++i)
      sample.data.push_back(static_cast<int8_t>((i * (c + 3) * 7) % 255 - 127));
    sample.loopLength = 40;
    sample.rateC4 = 10465;  // 261.63 Hz x 40: the cycle sounds at its note
    m.samples.push_back(sample);
    tools::ModuleInstrument instrument;
    instrument.sample = c;
    instrument.volume = static_cast<uint8_t>(40 + 6 * c);
    instrument.sustain = instrument.volume;  // decay 0: holds
    m.instruments.push_back(instrument);
    // The instrument, the note (one row), then a rest to the end of the 64-row order.
    m.patterns.push_back({64,
                          {static_cast<uint8_t>(mf::kOpInstrument + c), notes[c],
                           static_cast<uint8_t>(mf::kOpRest + 62)}});
  }
  m.orders = {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}};
  return tools::WriteModule(m).bytes;
}

// Plays `module` from its start through `render`, counting the voices that sound per block.
void KitMixer(benchmark::State& state, const std::vector<uint8_t>& module,
              void (*render)(env::PlaybackContext&, uint8_t*, size_t)) {
  auto context = std::make_unique<env::PlaybackContext>();
  if (env::StartPlayback(*context, module, kRate) != env::kPlaybackStarted) {
    state.SkipWithError("the module was refused");
    return;
  }
  std::vector<uint8_t> out(kBlock);
  int64_t voices = 0;
  for (auto _ : state) {
    render(*context, out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    voices += SoundingVoices(*context);
  }
  state.counters["samples"] = static_cast<double>(static_cast<size_t>(state.iterations()) * kBlock);
  state.counters["voices"] =
      static_cast<double>(voices) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

// The real tune from its start: the run covers the whole song several times over.
void BM_KitMixer(benchmark::State& state) {
  KitMixer(state, std::vector<uint8_t>(assets::MusicModule.begin(), assets::MusicModule.end()),
           RenderTune);
}
BENCHMARK(BM_KitMixer)->Iterations(kIterations);

void BM_KitMixerFourVoices(benchmark::State& state) {
  KitMixer(state, FourVoiceModule(), RenderFourVoices);
}
BENCHMARK(BM_KitMixerFourVoices)->Iterations(kIterations);

}  // namespace
