/*
 * Turns a caller's minutes into a time limit and an idle limit, then tracks when either runs out.
 * The first limit that Check finds is latched in ended_, and Key and Deadline both respect that
 * latch, so later input cannot revive a session.
 */
#include "host/door/session_limits.h"

#include <algorithm>

namespace host::door {

namespace {

// Drop files may claim any number of minutes; a week is more than any session.
constexpr double kMaxMinutes = 7 * 24 * 60;

SessionTime Minutes(double minutes) {
  // Clamping comes first so that the cast stays in range: 1,000,000 minutes becomes 10,080, hence
  // 604,800 seconds.
  const double seconds = std::clamp(minutes, 0.0, kMaxMinutes) * 60.0;
  return std::chrono::duration_cast<SessionTime>(std::chrono::duration<double>(seconds));
}

}  // namespace

SessionLimits LimitsFromMinutes(int64_t minutesLeft, std::optional<double> timeLimitMinutes,
                                double idleMinutes) {
  double minutes = static_cast<double>(std::min<int64_t>(minutesLeft, 1'000'000));
  if (timeLimitMinutes) minutes = std::min(minutes, *timeLimitMinutes);
  SessionLimits limits;
  limits.time = Minutes(minutes);
  if (idleMinutes > 0) limits.idle = Minutes(idleMinutes);
  return limits;
}

std::optional<EndReason> LimitWatch::Check(SessionTime now) {
  if (ended_) return ended_;
  if (limits_.time && now >= *limits_.time) {
    ended_ = EndReason::TimeUp;
  } else if (limits_.idle && now - lastKey_ >= *limits_.idle) {
    ended_ = EndReason::Idle;
  }
  return ended_;
}

bool LimitWatch::Key(SessionTime now) {
  // A key at the exact deadline is too late: with a five-minute idle limit and the last key at
  // 0:00, one at 5:00 is refused.
  if (Check(now)) return false;
  lastKey_ = std::max(lastKey_, now);
  return true;
}

SessionTime LimitWatch::Deadline() const {
  if (ended_) return SessionTime::max();
  SessionTime deadline = SessionTime::max();
  if (limits_.time) deadline = std::min(deadline, *limits_.time);
  if (limits_.idle) deadline = std::min(deadline, lastKey_ + *limits_.idle);
  return deadline;
}

}  // namespace host::door
