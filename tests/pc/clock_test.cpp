/*
 * Checks simulated time without really waiting: a virtual clock runs queued actions as it
 * advances, and the display's retrace state is computed from a time in nanoseconds.
 */
#include "pc/clock.h"

#include <gtest/gtest.h>

#include "pc/vga/input_status.h"

namespace {

TEST(VirtualClock, RunsScheduledActionsInOrderAndWakesOnInput) {
  pc::VirtualClock clock;
  std::vector<int> order;
  clock.Schedule(30, [&] { order.push_back(3); });
  clock.Schedule(10, [&] { order.push_back(1); });
  clock.Schedule(20, [&] { order.push_back(2); });
  // The actions due at 10 and 20 run, the one at 30 stays queued, and the clock stops at 25.
  clock.WaitUntil(25, false);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(clock.Now(), 25u);
  clock.WaitUntil(pc::kForever, true);  // returns after the next action
  EXPECT_EQ(order.back(), 3);
  EXPECT_EQ(clock.Now(), 30u);
  EXPECT_THROW(clock.WaitUntil(pc::kForever, true), pc::Shutdown);
}

TEST(FrameTiming, SeventyHertzWithTwoRetraceEdgesPerFrame) {
  using T = pc::vga::FrameTiming;
  EXPECT_NEAR(1e9 / static_cast<double>(T::kFrame), 70.086, 0.01);
  const pc::Nanos start = T::NextVerticalEdge(0);
  EXPECT_TRUE(T::InVerticalRetrace(start));
  EXPECT_FALSE(T::InVerticalRetrace(start - 1));
  const pc::Nanos end = T::NextVerticalEdge(start);
  EXPECT_FALSE(T::InVerticalRetrace(end));
  EXPECT_EQ(T::NextVerticalEdge(end), start + T::kFrame);
  // The count includes both ends: start, end and start + kFrame.
  EXPECT_EQ(T::VerticalEdgesUpTo(start + T::kFrame), 3u);
}

}  // namespace
