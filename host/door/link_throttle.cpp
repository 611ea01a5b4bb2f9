/*
 * Keeps two measures of waiting output: the count last given to Unsent plus what Queued has added
 * since, and an estimate of what a line of known speed still has to carry. Room needs both to be
 * small, while Lost and StallDeadline look only at the first.
 */
#include "host/door/link_throttle.h"

#include <algorithm>

namespace host::door {

uint64_t LinkThrottle::LineBacklog(SessionTime now) const {
  if (options_.bytesPerSecond == 0 || line_ == 0 || now <= lineTime_) return line_;
  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - lineTime_);
  // Whole bytes carried since lineTime_; elapsed is at most a week, so this cannot overflow.
  const uint64_t carried =
      static_cast<uint64_t>(elapsed.count()) * options_.bytesPerSecond / 1'000'000;
  // At 240 bytes a second, a backlog of 100 has shrunk by 60 after 250 ms, leaving 40.
  return carried >= line_ ? 0 : line_ - carried;
}

void LinkThrottle::Queued(SessionTime now, uint64_t bytes) {
  if (bytes == 0) return;
  if (unsent_ == 0) lastTaken_ = now;  // the stall is counted from when something waits
  unsent_ += bytes;
  if (options_.bytesPerSecond > 0) {
    // The old backlog is aged to `now` before lineTime_ moves; the other order would forget the
    // bytes carried meanwhile.
    line_ = LineBacklog(now) + bytes;
    lineTime_ = std::max(lineTime_, now);
  }
}

void LinkThrottle::Unsent(SessionTime now, uint64_t bytes) {
  // An unchanged or larger count is no progress, so the stall keeps running.
  if (bytes < unsent_ || bytes == 0) lastTaken_ = std::max(lastTaken_, now);
  unsent_ = bytes;
}

uint64_t LinkThrottle::LineRoomBytes() const {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(options_.lineRoom);
  // At 240 bytes a second, 50 ms is only 12 bytes, so the floor of 64 applies.
  return std::max<uint64_t>(
      64, options_.bytesPerSecond * static_cast<uint64_t>(micros.count()) / 1'000'000);
}

bool LinkThrottle::Room(SessionTime now) const {
  return unsent_ <= options_.frameRoom && LineBacklog(now) <= LineRoomBytes();
}

bool LinkThrottle::Lost(SessionTime now) const {
  if (unsent_ > options_.maxUnsent) return true;
  return unsent_ > 0 && now - lastTaken_ >= options_.stallLimit;
}

SessionTime LinkThrottle::StallDeadline() const {
  if (unsent_ == 0) return SessionTime::max();
  return lastTaken_ + options_.stallLimit;
}

}  // namespace host::door
