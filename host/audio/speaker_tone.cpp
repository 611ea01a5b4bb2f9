#include "host/audio/speaker_tone.h"

#include <algorithm>

namespace host::audio {

namespace {
constexpr pc::Nanos kSecond = 1'000'000'000;
}

SpeakerTone::SpeakerTone(uint32_t rate, uint32_t leadSamples)
    : rate_(rate), leadSamples_(leadSamples) {}

// Machine time runs on the program's clock, output samples on the device's; the two drift and
// the machine may have paused. A change is placed relative to an anchor; the anchor is set anew
// when the speaker has been quiet for a while or a change falls too far outside the window being
// rendered.
uint64_t SpeakerTone::SampleFor(pc::Nanos at) {
  const uint64_t now = rendered_;
  const bool quiet = frequency_ == 0 && pending_.empty() && now - lastChange_ > rate_ / 4;
  if (!anchored_ || quiet || at < anchorTime_) {
    anchored_ = true;
    anchorTime_ = at;
    anchorSample_ = now + leadSamples_;
    return anchorSample_;
  }
  const uint64_t sample = anchorSample_ + (at - anchorTime_) * rate_ / kSecond;
  if (sample + rate_ / 10 < now || sample > now + leadSamples_ + rate_) {
    anchorTime_ = at;
    anchorSample_ = now + leadSamples_;
    return anchorSample_;
  }
  return std::max(sample, now);
}

void SpeakerTone::SetFrequency(uint32_t hz) {
  frequency_ = std::min(hz, rate_ / 2);  // above half the rate a square wave only aliases
  phaseStep_ = static_cast<uint32_t>((uint64_t{frequency_} << 32) / rate_);
  if (frequency_ == 0) phase_ = 0;
}

void SpeakerTone::Mix(std::span<const pc::SpeakerChange> changes, uint8_t* samples, size_t count) {
  for (const pc::SpeakerChange& change : changes) {
    const uint64_t sample = SampleFor(change.at);
    lastChange_ = sample;
    pending_.push_back(
        {std::max(sample, pending_.empty() ? 0 : pending_.back().sample), change.frequency});
  }
  for (size_t i = 0; i < count; ++i, ++rendered_) {
    while (!pending_.empty() && pending_.front().sample <= rendered_) {
      SetFrequency(pending_.front().frequency);
      pending_.pop_front();
    }
    if (frequency_ == 0) {
      if (pending_.empty()) {
        rendered_ += count - i;  // nothing more to do in this block
        return;
      }
      continue;
    }
    const int value = samples[i] + (phase_ < 0x80000000u ? kLevel : -kLevel);
    samples[i] = static_cast<uint8_t>(std::clamp(value, 0, 255));
    phase_ += phaseStep_;
  }
}

}  // namespace host::audio
