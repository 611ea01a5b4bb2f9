#pragma once
// The PC speaker: a square wave at a frequency, on or off. Changes are time-stamped so that an
// audio output can play a 5 ms click exactly although it renders in larger blocks.

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "pc/clock.h"

namespace pc {

struct SpeakerChange {
  Nanos at = 0;
  uint32_t frequency = 0;  // Hz; 0 = silent
};

struct SpeakerHooks {
  // Called on the program's thread just before a change is recorded, so that an audio output
  // that sleeps while nothing sounds can wake first.
  std::function<void(uint32_t hz)> beforeChange{};
};

class Speaker {
 public:
  explicit Speaker(SpeakerHooks hooks = {}) : hooks_(std::move(hooks)) {}

  void Tone(Nanos at, uint32_t hz);
  void Off(Nanos at) { Tone(at, 0); }
  uint32_t Frequency() const;
  // Removes and returns the changes so far (for the audio output thread). At most 4096 are kept.
  std::vector<SpeakerChange> TakeChanges();

 private:
  SpeakerHooks hooks_;
  mutable std::mutex mutex_;
  uint32_t frequency_ = 0;
  std::vector<SpeakerChange> changes_;
};

}  // namespace pc
