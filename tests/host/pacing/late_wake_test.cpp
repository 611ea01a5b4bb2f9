// Which late wake-ups are taken up into the lag, and how later waits pay it back.

#include "host/pacing/late_wake.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using host::pacing::kMaxLag;
using host::pacing::kMaxLateness;
using host::pacing::LateWake;
using pc::Nanos;

constexpr Nanos kMs = pc::kMillisecond;

// A LateWake that has taken up `lag` already, in waits each late by at most a frame.
LateWake WithLag(Nanos lag) {
  LateWake w;
  for (Nanos left = lag; left > 0;) {
    const Nanos late = std::min(left, kMaxLateness);
    EXPECT_EQ(w.Woke(kMs, kMs + late), kMs);
    left -= late;
  }
  EXPECT_EQ(w.Lag(), lag);
  return w;
}

struct Wake {
  const char* name;
  Nanos lag, deadline, now;
  Nanos wokeAt, lagAfter;
};

class Wakes : public testing::TestWithParam<Wake> {};

TEST_P(Wakes, TakeUpOnlySmallLateness) {
  const Wake& c = GetParam();
  LateWake w = WithLag(c.lag);
  EXPECT_EQ(w.Woke(c.deadline, c.now), c.wokeAt);
  EXPECT_EQ(w.Lag(), c.lagAfter);
}

constexpr Nanos D = 100 * kMs;  // the deadline of most cases
INSTANTIATE_TEST_SUITE_P(
    Table, Wakes,
    testing::Values(
        Wake{"Early", 3 * kMs, D, D - 10 * kMs, D - 10 * kMs, 3 * kMs},
        Wake{"OnTime", 3 * kMs, D, D, D, 3 * kMs},
        Wake{"PastTheRetrace", 0, D, D + 200'000, D, 200'000},
        Wake{"AddsToTheLag", 7 * kMs, D, D + 5 * kMs, D, 12 * kMs},
        Wake{"AFrameLate", 0, D, D + kMaxLateness, D, kMaxLateness},
        Wake{"MoreThanAFrameLate", 2 * kMs, D, D + kMaxLateness + 1, D + kMaxLateness + 1, 2 * kMs},
        Wake{"UpToTheMostLag", kMaxLag - kMs, D, D + kMs, D, kMaxLag},
        Wake{"BeyondTheMostLag", kMaxLag - kMs, D, D + kMs + 1, D + kMs + 1, kMaxLag - kMs}),
    [](const testing::TestParamInfo<Wake>& test) { return test.param.name; });

TEST(LateWakeTest, SleepsPayBackTheLagWithoutPassingWhereTheyEnd) {
  LateWake w = WithLag(6 * kMs);
  // A sleep of 4 ms pays back 4 ms: machine time starts at its end.
  EXPECT_EQ(w.Sleep(10 * kMs, 14 * kMs), 14 * kMs);
  EXPECT_EQ(w.Lag(), 2 * kMs);
  // A longer one pays back the rest.
  EXPECT_EQ(w.Sleep(14 * kMs, 20 * kMs), 16 * kMs);
  EXPECT_EQ(w.Lag(), 0u);
  // Nothing is paid back when the sleep has no time to spare.
  w = WithLag(3 * kMs);
  EXPECT_EQ(w.Sleep(20 * kMs, 20 * kMs), 20 * kMs);
  EXPECT_EQ(w.Sleep(20 * kMs, 19 * kMs), 20 * kMs);
  EXPECT_EQ(w.Lag(), 3 * kMs);
  // A sleep until input pays back everything.
  EXPECT_EQ(w.Sleep(20 * kMs, pc::kForever), 23 * kMs);
  EXPECT_EQ(w.Lag(), 0u);
}

TEST(LateWakeTest, ClearLetsMachineTimeCatchUp) {
  LateWake w = WithLag(9 * kMs);
  w.Clear();
  EXPECT_EQ(w.Lag(), 0u);
}

}  // namespace
