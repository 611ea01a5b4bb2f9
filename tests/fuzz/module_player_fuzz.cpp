// The module loader and player on arbitrary modules placed in memory and rendered for a bounded
// number of samples.
//
// Input: [segment][rate low][rate high][volume factor][amplification][module bytes...]
// The module goes at the paragraph `segment` of a buffer that ends exactly where the module's
// header says it ends (padded with zeros when the input is shorter), so that any read outside
// the module is a read outside the buffer. The same bytes are also placed at the very top of a
// whole machine memory, where a module that claims to run past FFFFFh must be refused.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "env/module_format.h"
#include "env/module_player.h"
#include "pc/memory.h"

namespace {

namespace mf = env::module_format;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// About a second and a half at 18050 Hz; enough for dozens of ticks, rows and loop ends.
constexpr size_t kSamples = 1 << 15;

void Render(env::PlaybackContext& context, uint8_t volume, uint8_t amplification) {
  std::array<uint8_t, 1000> out;
  size_t done = 0;
  // Odd block sizes so that ticks and blocks do not line up.
  for (size_t block = 1; done < kSamples; block = block * 7 % 997 + 1) {
    const size_t n = std::min(block, kSamples - done);
    env::RenderPlayback(context, out.data(), n);
    done += n;
    if (done > kSamples / 2) {
      // The levels may change while the music plays.
      context.VolumeFactor = volume;
      context.Amplification = amplification;
    }
  }
  if (volume == 0) {
    // Volume factor 0 is silence.
    env::RenderPlayback(context, out.data(), out.size());
    for (uint8_t v : out) Check(v == 128);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5 + mf::kDirectory) return 0;
  // data[0] once placed the module in memory; the player now takes the module's bytes alone, and
  // the byte is left in the input so that the corpus reads as it did.
  const auto rate = static_cast<uint32_t>(data[1] | (data[2] << 8));
  const uint8_t volume = data[3], amplification = data[4];
  const uint8_t* module = data + 5;
  const size_t moduleSize = size - 5;

  const size_t declared = mf::Read16(module + mf::kLength);
  const size_t length = std::max<size_t>(declared, mf::kDirectory);
  std::vector<uint8_t> bytes(length, 0);
  std::memcpy(bytes.data(), module, std::min(moduleSize, length));

  env::PlaybackContext context;
  const uint16_t result = env::StartPlayback(context, bytes, rate);
  Check(context.playing == (result == env::kPlaybackStarted));
  if (result == env::kPlaybackStarted) {
    Check(context.channelCount >= 1 && context.channelCount <= mf::kMaxChannels);
    Check(context.tickLength >= 1);
    Render(context, volume, amplification);
    env::StopPlayback(context);
    uint8_t after[16];
    env::RenderPlayback(context, after, sizeof after);
    for (uint8_t v : after) Check(v == 128);
  }

  // The top of a real machine's memory: the module at the last segment that still holds its
  // header, cut off where memory ends (as the sound kit cuts it). One that claims to be longer
  // than what is left must be refused.
  static auto* machineMemory = new pc::Memory();
  const size_t topBase = (pc::kAddressSpace - mf::kDirectory) / mf::kParagraph * mf::kParagraph;
  machineMemory->Fill(static_cast<pc::Linear>(topBase), pc::kAddressSpace - topBase, 0);
  machineMemory->Load(static_cast<pc::Linear>(topBase),
                      {module, std::min(moduleSize, pc::kAddressSpace - topBase)});
  env::PlaybackContext topContext;
  const uint16_t topResult = env::StartPlayback(
      topContext,
      machineMemory->Span(static_cast<pc::Linear>(topBase), pc::kAddressSpace - topBase), rate);
  if (topBase + declared > pc::kAddressSpace) Check(topResult != env::kPlaybackStarted);
  if (topResult == env::kPlaybackStarted) {
    std::array<uint8_t, 4096> out;
    env::RenderPlayback(topContext, out.data(), out.size());
  }
  return 0;
}
