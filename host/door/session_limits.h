#pragma once
// The door's time limit and idle limit as a pure state machine: fed the caller's keys and the time
// (since the session started), it says when the session must end and why. The relay feeds it the
// steady clock; tests feed it virtual time.

#include <chrono>
#include <cstdint>
#include <optional>

namespace host::door {

enum class EndReason {
  ProgramEnded,  // the program finished on its own
  CarrierLost,   // the caller's connection closed or failed
  TimeUp,        // the caller's minutes on the board ran out
  Idle,          // no key from the caller for the idle limit
};

// Time since the session started.
using SessionTime = std::chrono::steady_clock::duration;

struct SessionLimits {
  std::optional<SessionTime> time;  // from the start of the session; none: no limit
  std::optional<SessionTime> idle;  // from the caller's last key; none: no limit
};

// The drop file's minutes left, cut to `timeLimitMinutes` when given; idle after `idleMinutes`
// (0: never). Fractions of a minute count; negative minutes are none left, and any count is cut
// to a week.
SessionLimits LimitsFromMinutes(int64_t minutesLeft, std::optional<double> timeLimitMinutes,
                                double idleMinutes);

class LimitWatch {
 public:
  explicit LimitWatch(const SessionLimits& limits) : limits_(limits) {}

  // Whether a limit is reached at `now` (each at its exact moment); once one is, the reason stays.
  // When both fall due together the time limit is the reason: the caller's minutes are gone.
  std::optional<EndReason> Check(SessionTime now);

  // A key from the caller at `now`. True when it counts, i.e. no limit was reached by `now`; the
  // idle time then starts again from `now`.
  bool Key(SessionTime now);

  std::optional<EndReason> Ended() const { return ended_; }

  // When the next limit falls due; SessionTime::max() when there is none or the session has ended.
  SessionTime Deadline() const;

 private:
  SessionLimits limits_;
  SessionTime lastKey_{};  // the session's start counts as a key
  std::optional<EndReason> ended_;
};

}  // namespace host::door
