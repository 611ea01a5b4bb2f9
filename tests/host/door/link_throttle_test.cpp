// The caller link's throttle on virtual time: room for a frame by the link's queue and by the
// line's speed, the stall limit and the bound on unsent output, and a whole motion over slow
// links, which must come as fewer frames that end soon after the motion, never as a backlog.

#include "host/door/link_throttle.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace std::chrono_literals;
using host::door::LinkThrottle;
using host::door::SessionTime;
using host::door::ThrottleOptions;

ThrottleOptions Options(uint64_t bytesPerSecond) {
  ThrottleOptions o;
  o.bytesPerSecond = bytesPerSecond;
  return o;
}

TEST(LinkThrottle, RoomFollowsWhatTheCallerHasNotTaken) {
  LinkThrottle t(Options(0));
  EXPECT_TRUE(t.Room(0s));
  t.Queued(0s, 5000);
  EXPECT_FALSE(t.Room(0s)) << "a frame of 5000 bytes still waits";
  t.Unsent(100ms, 2049);
  EXPECT_FALSE(t.Room(100ms));
  t.Unsent(200ms, 2048);
  EXPECT_TRUE(t.Room(200ms)) << "within a frame's room";
  t.Unsent(300ms, 0);
  EXPECT_TRUE(t.Room(300ms));
}

// The line carries 3,840 bytes a second: the system may have taken a frame at once, but the
// caller gets it at the line's speed.
TEST(LinkThrottle, RoomFollowsTheLinesSpeed) {
  LinkThrottle t(Options(3840));
  t.Queued(0s, 7680);
  t.Unsent(0s, 0);
  // Room once 50 ms of the line's work is left: 7680 - 192 bytes to carry, 1.95 s.
  EXPECT_EQ(t.LineRoomBytes(), 192u);
  EXPECT_FALSE(t.Room(1949ms));
  EXPECT_TRUE(t.Room(1950ms));
  EXPECT_EQ(t.LineBacklog(2s), 0u);
  // What was queued later adds to what the line has left, not to what it carried.
  t.Queued(10s, 3840);
  t.Queued(10500ms, 3840);
  EXPECT_EQ(t.LineBacklog(10500ms), 3840u + 1920u);
}

TEST(LinkThrottle, ACallerWhoTakesNothingIsLostAfterTheStallLimit) {
  struct Step {
    SessionTime at;
    uint64_t unsent;  // as seen at `at`
  };
  struct Case {
    const char* what;
    std::vector<Step> seen;
    SessionTime lostAt;  // SessionTime::max(): never
  };
  const SessionTime never = SessionTime::max();
  const Case cases[] = {
      {"nothing taken after the queue at 10 s", {{20s, 100}, {35s, 100}}, 40s},
      {"some taken at 30 s", {{20s, 100}, {30s, 50}, {50s, 50}}, 60s},
      {"all taken at 25 s", {{25s, 0}}, never},
      {"more seen waiting than queued is not taken", {{20s, 900}, {30s, 900}}, 40s},
  };
  for (const Case& c : cases) {
    LinkThrottle t(Options(0));
    t.Queued(10s, 100);
    SessionTime lostAt = never;
    SessionTime previous = 10s;
    for (const Step& s : c.seen) {
      if (lostAt == never && t.Lost(s.at - 1ns)) lostAt = s.at - 1ns;
      t.Unsent(s.at, s.unsent);
      previous = s.at;
    }
    if (lostAt == never && t.StallDeadline() != never) {
      lostAt = t.StallDeadline();
      EXPECT_FALSE(t.Lost(lostAt - 1ns)) << c.what;
      EXPECT_TRUE(t.Lost(lostAt)) << c.what;
    }
    EXPECT_EQ(lostAt, c.lostAt) << c.what;
    EXPECT_GE(lostAt, previous) << c.what;
  }
}

// A program that goes on sending does not keep a stalled caller on.
TEST(LinkThrottle, NewOutputDoesNotRestartTheStall) {
  LinkThrottle t(Options(0));
  t.Queued(0s, 100);
  for (SessionTime at = 1s; at < 30s; at += 1s) {
    t.Queued(at, 10);
    t.Unsent(at, t.UnsentBytes());
    EXPECT_FALSE(t.Lost(at));
  }
  EXPECT_TRUE(t.Lost(30s));
}

TEST(LinkThrottle, TooMuchUnsentIsALostCarrierAtOnce) {
  ThrottleOptions o = Options(0);
  o.maxUnsent = 10000;
  LinkThrottle t(o);
  t.Queued(0s, 10000);
  EXPECT_FALSE(t.Lost(0s));
  t.Queued(0s, 1);
  EXPECT_TRUE(t.Lost(0s));
}

// A motion of `frames` display frames of `frameBytes` each, formed only when the throttle has
// room, to a caller whose link takes `linkRate` bytes a second (its queue shrinking at that rate)
// on a line of `lineRate`. Fewer frames than the motion's reach the caller, and the last one has
// arrived soon after the motion ends: within the time to carry one frame and the room.
TEST(LinkThrottle, AMotionOnASlowLinkComesAsFewerLargerSteps) {
  struct Case {
    const char* what;
    uint64_t linkRate, lineRate;
    uint64_t frameBytes;
    int frames;
  };
  const Case cases[] = {
      {"socket read at 3840 B/s", 3840, 0, 1500, 40},
      {"38,400 bps line, fast link", 1'000'000, 3840, 1500, 40},
      {"9,600 bps line, fast link", 1'000'000, 960, 600, 25},
      {"fast link and line", 1'000'000, 0, 1500, 40},
  };
  constexpr SessionTime kFrame = 14'286'000ns;  // 70 Hz
  for (const Case& c : cases) {
    LinkThrottle t(Options(c.lineRate));
    double queue = 0;  // what the caller's link holds
    int formed = 0;
    SessionTime lastQueued{};
    SessionTime at{};
    bool lastFormed = false;
    // After the motion the program shows its last picture until it has gone out.
    for (int frame = 0; !lastFormed || queue > 0 || t.LineBacklog(at) > 0; ++frame) {
      at = frame * kFrame;
      const double drained = static_cast<double>(c.linkRate) * 1e-9 * kFrame.count();
      queue = std::max(0.0, queue - drained);
      t.Unsent(at, static_cast<uint64_t>(queue));
      const bool changed = frame < c.frames;
      if ((changed || !lastFormed) && t.Room(at)) {
        t.Queued(at, c.frameBytes);
        queue += static_cast<double>(c.frameBytes);
        ++formed;
        lastQueued = at;
        lastFormed = !changed || frame == c.frames - 1;
      } else if (changed) {
        lastFormed = false;
      }
      ASSERT_LT(frame, 100'000) << c.what << ": never drained";
    }
    const uint64_t rate = c.lineRate > 0 ? std::min(c.lineRate, c.linkRate) : c.linkRate;
    const double carry = static_cast<double>(c.lineRate > 0 ? t.LineRoomBytes() + 2 * c.frameBytes
                                                            : 2048 + 2 * c.frameBytes) /
                         static_cast<double>(rate);
    const SessionTime motionEnd = c.frames * kFrame;
    EXPECT_LE(at - motionEnd, std::chrono::duration_cast<SessionTime>(
                                  std::chrono::duration<double>(carry) + kFrame))
        << c.what;
    if (rate < 100'000) {
      EXPECT_LT(formed, c.frames / 2) << c.what << ": frames skipped";
    } else {
      EXPECT_EQ(formed, c.frames) << c.what << ": a fast caller gets every frame";
    }
    EXPECT_LE(lastQueued, at) << c.what;
  }
}

}  // namespace
