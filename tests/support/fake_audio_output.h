#pragma once
// An audio output for tests: no device and no thread. It records what the sound code asks of it,
// and the mixer runs only when the test pumps it (as the card's interrupt would).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "pc/audio.h"

namespace test_support {

class FakeAudioOutput : public pc::AudioOutput {
 public:
  // What the output answers.
  bool available = true;   // Available()
  bool startWorks = true;  // Start() opens the "device"
  size_t startBlock = 0;   // samples rendered at once by a successful Start, kept in `samples`
  std::function<void(uint32_t hz)> onSpeakerChanging;  // called by SpeakerChanging, if set

  // What it was asked.
  int starts = 0, stops = 0, locks = 0;
  int depth = 0;                                 // locks held now, the pump's own included
  std::vector<uint32_t> rates;                   // every successful Start's rate, in order
  std::vector<uint8_t> samples;                  // the start blocks, appended
  std::function<void(uint8_t*, size_t)> render;  // set while started

  bool Start(uint32_t rate, std::function<void(uint8_t*, size_t)> render) override;
  void Stop() override;
  void Lock() override;
  void Unlock() override;
  bool Available() override { return available; }
  void SpeakerChanging(uint32_t hz) override;

  bool Playing() const { return static_cast<bool>(render); }
  bool Started() const { return !rates.empty(); }
  uint32_t Rate() const { return rates.empty() ? 0 : rates.back(); }

  // `count` samples from the mixer, under the lock; silence (128) when nothing plays.
  std::vector<uint8_t> Pump(size_t count);
};

}  // namespace test_support
