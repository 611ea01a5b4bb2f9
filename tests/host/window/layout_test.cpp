/*
 * Checks where a 720 x 400 frame lands in a window and how it is scaled there. Each row of a table
 * holds a window size, the two options and the complete layout expected; one parameterised test
 * computes the layout and compares it field by field. A separate test covers the size chosen for a
 * new window within given limits. Everything is plain arithmetic, so no window is opened and the
 * tests share no state.
 */
#include <gtest/gtest.h>

#include "host/window/window_layout.h"

namespace {

using host::window::ComputeLayout;
using host::window::WindowLayout;

struct LayoutCase {
  const char* name;
  int windowWidth, windowHeight;
  bool aspect43, smooth;
  WindowLayout expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure
// instead of the struct's bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class Layouts : public testing::TestWithParam<LayoutCase> {};

// EXPECT rather than ASSERT, so one run shows every field that differs.
TEST_P(Layouts, PlaceTheFrame) {
  const LayoutCase& c = GetParam();
  const WindowLayout l =
      ComputeLayout(c.windowWidth, c.windowHeight, 720, 400, c.aspect43, c.smooth);
  EXPECT_EQ(l.x, c.expected.x);
  EXPECT_EQ(l.y, c.expected.y);
  EXPECT_EQ(l.width, c.expected.width);
  EXPECT_EQ(l.height, c.expected.height);
  EXPECT_EQ(l.prescaleX, c.expected.prescaleX);
  EXPECT_EQ(l.prescaleY, c.expected.prescaleY);
  EXPECT_EQ(l.linear, c.expected.linear);
}

// The pillarbox row traced: 800 lines at 4:3 are 1066.7 dots, rounded to 1067; the margins are
// (1920 - 1067) / 2 = 426.5, cut to 426, and (1080 - 800) / 2 = 140.
INSTANTIATE_TEST_SUITE_P(
    Window, Layouts,
    testing::Values(
        // 4:3 with whole scan lines: 800 lines are 2 per scan line, 1067 dots across blended
        // from a 720-dot prescale.
        LayoutCase{"FourThirdsDoubled", 1067, 800, true, false, {0, 0, 1067, 800, 1, 2, true}},
        // A wide window: centred, the height still a whole multiple.
        LayoutCase{
            "FourThirdsPillarbox", 1920, 1080, true, false, {426, 140, 1067, 800, 1, 2, true}},
        LayoutCase{"FourThirdsTripled", 1600, 1200, true, false, {0, 0, 1600, 1200, 2, 3, true}},
        // Too narrow for 2 x 400 lines at 4:3: one line per scan line.
        LayoutCase{"FourThirdsNarrow", 1000, 1000, true, false, {233, 300, 533, 400, 1, 1, true}},
        LayoutCase{
            "SquarePixelsDoubled", 1920, 1080, false, false, {240, 140, 1440, 800, 1, 1, false}},
        LayoutCase{"SquarePixelsExact", 720, 400, false, false, {0, 0, 720, 400, 1, 1, false}},
        // Smaller than the frame: fitted, necessarily filtered.
        LayoutCase{"SquarePixelsShrunk", 360, 300, false, false, {0, 50, 360, 200, 1, 1, true}},
        LayoutCase{"FourThirdsShrunk", 400, 300, true, false, {0, 0, 400, 300, 1, 1, true}},
        LayoutCase{"SmoothFourThirds", 1000, 1000, true, true, {0, 125, 1000, 750, 1, 1, true}},
        LayoutCase{"SmoothSquare", 1000, 1000, false, true, {0, 222, 1000, 556, 1, 1, true}}),
    [](const testing::TestParamInfo<LayoutCase>& test) { return std::string(test.param.name); });

TEST(DefaultWindowSizeTest, LargestWholeScaleThatFits) {
  int w = 0, h = 0;
  // Scale 2 gives 1067 x 800; scale 3 would need 1600 x 1200, more than the 972 lines available.
  host::window::DefaultWindowSize(720, 400, true, 1728, 972, w, h);
  EXPECT_EQ(w, 1067);
  EXPECT_EQ(h, 800);
  host::window::DefaultWindowSize(720, 400, false, 1728, 972, w, h);
  EXPECT_EQ(w, 1440);
  EXPECT_EQ(h, 800);
  host::window::DefaultWindowSize(720, 400, true, 700, 500, w, h);  // never below scale 1
  EXPECT_EQ(w, 533);
  EXPECT_EQ(h, 400);
}

}  // namespace
