// The per-address limit on saves, on time the test gives it.

#include "host/receive/save_limiter.h"

#include <gtest/gtest.h>

namespace {

using host::receive::SaveLimiter;
using std::chrono::seconds;
using Time = SaveLimiter::Time;

Time At(double secondsIn) { return Time(static_cast<int64_t>(secondsIn * 1000)); }

TEST(SaveLimiter, AnAddressGetsItsSavesPerWindowThenWaitsForTheOldestToLeaveIt) {
  SaveLimiter limiter(3, seconds(3600));
  // Three saves spread over the first ten minutes.
  for (double t : {0.0, 300.0, 600.0}) {
    EXPECT_FALSE(limiter.Wait("203.0.113.9", At(t))) << t;
    limiter.Saved("203.0.113.9", At(t));
  }
  struct Case {
    double at;
    std::optional<seconds> wait;
  };
  const Case cases[] = {
      {600.0, seconds(3000)},  // the first save leaves the window at 3600 s
      {3599.2, seconds(1)},    // rounded up, never 0
      {3599.999, seconds(1)},
      {3600.0, std::nullopt},  // the first save has left
  };
  for (const Case& c : cases) EXPECT_EQ(limiter.Wait("203.0.113.9", At(c.at)), c.wait) << c.at;
  // Another address is not held by this one's saves.
  EXPECT_FALSE(limiter.Wait("198.51.100.7", At(600)));

  limiter.Saved("203.0.113.9", At(3600));  // saves at 300, 600, 3600
  EXPECT_EQ(limiter.Wait("203.0.113.9", At(3600)), seconds(300));
  EXPECT_FALSE(limiter.Wait("203.0.113.9", At(3900)));
}

TEST(SaveLimiter, NoLimitWithZeroAndOnlySavesCount) {
  SaveLimiter none(0, seconds(3600));
  for (int i = 0; i < 1000; ++i) none.Saved("a", At(0));
  EXPECT_FALSE(none.Wait("a", At(0)));
  EXPECT_EQ(none.Tracked(), 0u);

  SaveLimiter one(1, seconds(60));
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(one.Wait("a", At(i)));  // asking is no save
  one.Saved("a", At(10));
  EXPECT_EQ(one.Wait("a", At(10)), seconds(60));
}

TEST(SaveLimiter, AddressesWhoseSavesHaveLeftTheWindowAreForgotten) {
  SaveLimiter limiter(10, seconds(3600));
  for (int i = 0; i < 10000; ++i) limiter.Saved("10.0." + std::to_string(i), At(i));
  // Spread over 10000 s with a window of an hour: only the last hour's senders are kept, give or
  // take the table's growth before each clean-up.
  EXPECT_LE(limiter.Tracked(), 2 * 3600u + 64);
  // Forgetting never frees an address early.
  EXPECT_TRUE(limiter.Wait("10.0.9999", At(9999)) == std::nullopt);
  SaveLimiter strict(1, seconds(3600));
  for (int i = 0; i < 10000; ++i) strict.Saved("10.0." + std::to_string(i), At(i));
  EXPECT_EQ(strict.Wait("10.0.9999", At(9999)), seconds(3600));
  EXPECT_EQ(strict.Wait("10.0.7000", At(9999)), seconds(601));
}

}  // namespace
