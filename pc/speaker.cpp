/*
 * Records time-stamped tone changes under a mutex until another thread collects them.
 */
#include "pc/speaker.h"

namespace pc {

void Speaker::Tone(Nanos at, uint32_t hz) {
  // Runs before the lock is taken, so the hook may itself call Frequency or TakeChanges without
  // deadlock.
  if (hooks_.beforeChange) hooks_.beforeChange(hz);
  std::lock_guard lock(mutex_);
  frequency_ = hz;
  // When full, the oldest change is dropped.
  if (changes_.size() >= 4096) changes_.erase(changes_.begin());
  changes_.push_back({at, hz});
}

uint32_t Speaker::Frequency() const {
  std::lock_guard lock(mutex_);
  return frequency_;
}

std::vector<SpeakerChange> Speaker::TakeChanges() {
  std::lock_guard lock(mutex_);
  std::vector<SpeakerChange> out;
  out.swap(changes_);
  return out;
}

}  // namespace pc
