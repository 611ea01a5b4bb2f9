#pragma once
// The PC speaker as heard through the audio output: a square wave following the speaker's
// time-stamped tone changes. The changes carry machine time; the output renders in blocks, so
// each change is placed at the sample its time maps to, and a 5 ms key click lasts 5 ms although
// a block is far longer (SdlAudioOptions::bufferSamples: 1024 samples, 57 ms at 18050 Hz).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>

#include "pc/speaker.h"

namespace host::audio {

class SpeakerTone {
 public:
  // `rate`: output samples per second. `leadSamples`: how far ahead of the block being rendered
  // a burst of changes is placed, so that the end of a click arriving with the next block still
  // lands inside it; one block is right.
  SpeakerTone(uint32_t rate, uint32_t leadSamples);

  // Takes the changes that arrived since the last call and adds the square wave to `count`
  // unsigned 8-bit samples, clipping at 0 and 255. Silent while the frequency is 0.
  void Mix(std::span<const pc::SpeakerChange> changes, uint8_t* samples, size_t count);

  // Peak deviation of the wave from the centre, in output steps.
  static constexpr int kLevel = 40;

  uint32_t Frequency() const { return frequency_; }

 private:
  struct Pending {
    uint64_t sample;     // output sample at which the change takes effect
    uint32_t frequency;  // Hz, 0 = silent
  };
  uint64_t SampleFor(pc::Nanos at);
  void SetFrequency(uint32_t hz);

  uint32_t rate_;
  uint32_t leadSamples_;
  uint64_t rendered_ = 0;        // output samples rendered so far
  bool anchored_ = false;        // anchorTime_ / anchorSample_ are valid
  pc::Nanos anchorTime_ = 0;     // a machine time ...
  uint64_t anchorSample_ = 0;    // ... and the output sample it maps to
  uint64_t lastChange_ = 0;      // output sample of the latest change
  uint32_t frequency_ = 0;       // current tone, Hz
  uint32_t phase_ = 0;           // square wave phase, a full cycle is 2^32
  uint32_t phaseStep_ = 0;       // phase advance per sample
  std::deque<Pending> pending_;  // changes not reached yet, in time order
};

}  // namespace host::audio
