/*
 * Stands in for the sound device by counting requests and holding the mixer callback, which runs
 * on the caller's own thread inside Pump.
 */
#include "tests/support/fake_audio_output.h"

#include <utility>

namespace test_support {

bool FakeAudioOutput::Start(uint32_t rate, std::function<void(uint8_t*, size_t)> f) {
  ++starts;
  if (!startWorks) return false;
  rates.push_back(rate);
  render = std::move(f);
  // Pump reads render, so the callback must be stored before this first block is drawn.
  if (startBlock > 0) {
    const auto block = Pump(startBlock);
    samples.insert(samples.end(), block.begin(), block.end());
  }
  return true;
}

void FakeAudioOutput::Stop() {
  ++stops;
  render = nullptr;
}

void FakeAudioOutput::Lock() {
  ++locks;
  ++depth;
}

void FakeAudioOutput::Unlock() { --depth; }

void FakeAudioOutput::SpeakerChanging(uint32_t hz) {
  if (onSpeakerChanging) onSpeakerChanging(hz);
}

std::vector<uint8_t> FakeAudioOutput::Pump(size_t count) {
  std::vector<uint8_t> out(count, 128);
  if (render) {
    // Raises depth without calling Lock, so the pump's own hold isn't counted in locks.
    ++depth;
    render(out.data(), count);
    --depth;
  }
  return out;
}

}  // namespace test_support
