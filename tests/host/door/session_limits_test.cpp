// The door's time and idle limits on virtual time: when each falls due, what a key does to them,
// which one is the reason when both are due, limits given in (fractional) minutes, and the message
// the caller reads.

#include "host/door/session_limits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/door/door.h"

namespace {

using namespace std::chrono_literals;
using host::door::EndMessage;
using host::door::EndReason;
using host::door::LimitsFromMinutes;
using host::door::LimitWatch;
using host::door::NotSavedMessage;
using host::door::SessionLimits;
using host::door::SessionTime;

constexpr SessionTime kNever = SessionTime::max();

const char* Name(std::optional<EndReason> r) {
  if (!r) return "none";
  switch (*r) {
    case EndReason::TimeUp:
      return "TimeUp";
    case EndReason::Idle:
      return "Idle";
    case EndReason::ProgramEnded:
      return "ProgramEnded";
    case EndReason::CarrierLost:
      return "CarrierLost";
  }
  return "?";
}

// Runs a session the way the relay does: wakes at each key and at each deadline, and says when
// and why it ended. Every deadline is also checked a nanosecond early, where nothing may end.
struct Ending {
  SessionTime at = kNever;
  std::optional<EndReason> reason;
};

Ending RunSession(const SessionLimits& limits, std::vector<SessionTime> keys, SessionTime horizon) {
  LimitWatch watch(limits);
  size_t next = 0;
  for (;;) {
    const SessionTime deadline = watch.Deadline();
    if (next < keys.size() && keys[next] < deadline) {
      EXPECT_TRUE(watch.Key(keys[next])) << "a key before any limit counts";
      ++next;
      continue;
    }
    if (deadline > horizon) return {};
    if (deadline > SessionTime{}) {
      EXPECT_EQ(watch.Check(deadline - 1ns), std::nullopt) << "1 ns before the deadline";
    }
    const auto reason = watch.Check(deadline);
    EXPECT_TRUE(reason) << "the deadline reached ends the session";
    EXPECT_EQ(watch.Deadline(), kNever) << "nothing falls due after the end";
    return {deadline, reason};
  }
}

TEST(SessionLimits, WhenAndWhyTheSessionEnds) {
  struct Case {
    const char* what;
    SessionLimits limits;
    std::vector<SessionTime> keys;
    SessionTime endsAt;
    std::optional<EndReason> reason;
  };
  const Case cases[] = {
      {"idle limit reached without a key", {std::nullopt, 5min}, {}, 5min, EndReason::Idle},
      {"each key starts the idle time again",
       {std::nullopt, 5min},
       {1min, 4min, 4min + 30s},
       9min + 30s,
       EndReason::Idle},
      {"time limit reached before idle, typing all along",
       {10min, 5min},
       {4min, 8min},
       10min,
       EndReason::TimeUp},
      {"keys do not stretch the time limit",
       {10min, std::nullopt},
       {9min, 9min + 59s},
       10min,
       EndReason::TimeUp},
      {"idle before the time limit", {10min, 5min}, {2min}, 7min, EndReason::Idle},
      {"both due at the same moment: the time limit", {5min, 5min}, {}, 5min, EndReason::TimeUp},
      {"no minutes left: at once", {0s, 5min}, {}, 0s, EndReason::TimeUp},
      {"no limits: never", {std::nullopt, std::nullopt}, {1h}, kNever, std::nullopt},
      {"idle 0 (never), a long time limit",
       LimitsFromMinutes(60, std::nullopt, 0),
       {},
       60min,
       EndReason::TimeUp},
      {"fractional minutes", LimitsFromMinutes(10, 0.05, 0.5), {}, 3s, EndReason::TimeUp},
      {"fractional idle",
       LimitsFromMinutes(10, std::nullopt, 0.05),
       {1500ms},
       4500ms,
       EndReason::Idle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ending e = RunSession(c.limits, c.keys, 24h * 30);
    EXPECT_EQ(e.at, c.endsAt);
    EXPECT_STREQ(Name(e.reason), Name(c.reason));
  }
}

// Once a limit is reached the session is over: a key at that moment or later does not count and
// does not bring it back, and the reason stays the first one.
TEST(SessionLimits, TheEndIsFinal) {
  LimitWatch watch(SessionLimits{10min, 5min});
  EXPECT_TRUE(watch.Key(4min));
  EXPECT_FALSE(watch.Key(9min)) << "a key at the very moment the idle limit falls due is late";
  EXPECT_EQ(watch.Ended(), EndReason::Idle);
  EXPECT_FALSE(watch.Key(9min + 1s));
  EXPECT_EQ(watch.Check(11min), EndReason::Idle) << "not TimeUp later on";
  EXPECT_EQ(watch.Deadline(), kNever);
}

// A key stamped earlier than one already seen (two readers of one clock) never moves the idle
// deadline back.
TEST(SessionLimits, AnEarlierKeyDoesNotShortenIdle) {
  LimitWatch watch(SessionLimits{std::nullopt, 5min});
  EXPECT_TRUE(watch.Key(3min));
  EXPECT_TRUE(watch.Key(2min));
  EXPECT_EQ(watch.Deadline(), 8min);
}

TEST(SessionLimits, FromMinutes) {
  constexpr SessionTime kWeek = 7 * 24h;
  struct Case {
    const char* what;
    int64_t minutesLeft;
    std::optional<double> timeLimit;
    double idle;
    SessionTime time;
    std::optional<SessionTime> idleLimit;
  };
  const Case cases[] = {
      {"the drop file's minutes, default idle", 30, std::nullopt, 5, 30min, 5min},
      {"--time-limit cuts the minutes", 30, 10, 5, 10min, 5min},
      {"--time-limit never adds minutes", 30, 45, 5, 30min, 5min},
      {"fractions of a minute", 30, 0.05, 0.5, 3s, 30s},
      {"idle 0: never", 30, std::nullopt, 0, 30min, std::nullopt},
      {"negative minutes left: none", -4, std::nullopt, 5, 0s, 5min},
      {"a drop file's huge count is a week", INT64_MAX, std::nullopt, 5, kWeek, 5min},
      {"a huge idle limit is a week", 30, std::nullopt, 1e12, 30min, kWeek},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SessionLimits limits = LimitsFromMinutes(c.minutesLeft, c.timeLimit, c.idle);
    EXPECT_EQ(limits.time, c.time);
    EXPECT_EQ(limits.idle, c.idleLimit);
  }
}

TEST(SessionLimits, TheMessageTheCallerReads) {
  const std::string start = "\x1b[0m\x1b[2J\x1b[H\x1b[0;1;37m", end = "\x1b[0m\r\n";
  struct Case {
    const char* what;
    EndReason reason;
    double idleMinutes;
    std::string message;
  };
  const Case cases[] = {
      {"time up", EndReason::TimeUp, 5,
       start + "Your time on the board is up: the door has closed." + end},
      {"idle, the default 5 minutes", EndReason::Idle, 5,
       start + "No key for 5 minutes: the door has closed." + end},
      {"idle, one minute", EndReason::Idle, 1,
       start + "No key for 1 minute: the door has closed." + end},
      {"idle, 90 seconds", EndReason::Idle, 1.5,
       start + "No key for 90 seconds: the door has closed." + end},
      {"idle, 3 seconds", EndReason::Idle, 0.05,
       start + "No key for 3 seconds: the door has closed." + end},
      {"idle, 1.2 seconds", EndReason::Idle, 0.02,
       start + "No key for 1 second: the door has closed." + end},
      {"the program ended: nothing", EndReason::ProgramEnded, 5, ""},
      {"carrier lost: nothing", EndReason::CarrierLost, 5, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EndMessage(c.reason, LimitsFromMinutes(30, std::nullopt, c.idleMinutes)), c.message)
        << c.what;
  }
}

// The caller hears that the file was not saved for every code the program ends with itself, DOS
// error numbers above 128 included (150: write protected), and for no signal that ended it.
TEST(DoorMessages, NotSavedForEveryProgramErrorAndNoSignal) {
  const std::string start = "\r\n\x1b[0m\x1b[2J\x1b[H\x1b[0;1;37m", end = "\x1b[0m\r\n";
  const struct {
    int exitCode;
    bool told;
  } cases[] = {{0, false},  {1, true},    {3, true},    {5, true},    {101, true}, {150, true},
               {203, true}, {129, false}, {130, false}, {131, false}, {143, false}};
  for (const auto& c : cases) {
    const std::string message = NotSavedMessage(c.exitCode);
    if (c.told) {
      EXPECT_EQ(message, start + "The application could not be saved (error " +
                             std::to_string(c.exitCode) + "). Please tell the sysop." + end);
    } else {
      EXPECT_EQ(message, "") << c.exitCode;
    }
  }
}

}  // namespace
