// Scaling the frame into the window on the CPU: the sampling of each layout, and that redrawing
// only what a change touches leaves the window as a whole redraw would.

#include "host/window/frame_scaler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "host/window/window_layout.h"

namespace {

using host::picture::Image;
using host::window::Area;
using host::window::ChangedArea;
using host::window::ComputeLayout;
using host::window::FrameScaler;
using host::window::WindowLayout;

Image Noise(int width, int height, uint32_t seed) {
  std::mt19937 random(seed);
  Image image{width, height,
              std::vector<uint32_t>(static_cast<size_t>(width) * static_cast<size_t>(height))};
  for (auto& p : image.pixels) p = 0xFF000000u | (random() & 0xFFFFFFu);
  return image;
}

// The whole layout scaled from `frame`, `width` x `height` pixels.
std::vector<uint32_t> ScaleAll(FrameScaler& scaler, const Image& frame,
                               const WindowLayout& layout) {
  std::vector<uint32_t> out(static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height),
                            0);
  scaler.Scale(frame, {0, 0, layout.width, layout.height}, out.data(), layout.width);
  return out;
}

TEST(ChangedAreaTest, BoundsEveryDifferingPixel) {
  const Image before = Noise(720, 400, 1);
  EXPECT_TRUE(ChangedArea(before, before).Empty());

  Image one = before;
  one.pixels[static_cast<size_t>(130) * 720 + 17] ^= 0xFF;
  EXPECT_EQ(ChangedArea(before, one), (Area{17, 130, 1, 1}));

  Image two = one;  // a second pixel up and to the right: the box spans both
  two.pixels[static_cast<size_t>(12) * 720 + 700] ^= 0xFF;
  EXPECT_EQ(ChangedArea(before, two), (Area{17, 12, 684, 119}));

  Image corners = before;  // the first and the last pixel
  corners.pixels.front() ^= 1;
  corners.pixels.back() ^= 1;
  EXPECT_EQ(ChangedArea(before, corners), (Area{0, 0, 720, 400}));

  const Image eightDots = Noise(640, 400, 2);  // a new cell width: all of it is new
  EXPECT_EQ(ChangedArea(before, eightDots), (Area{0, 0, 640, 400}));
  EXPECT_EQ(ChangedArea(Image{}, before), (Area{0, 0, 720, 400}));
}

TEST(FrameScalerTest, WholeFactorsRepeatEachPixel) {
  const Image frame = Noise(720, 400, 3);
  const WindowLayout layout = ComputeLayout(1920, 1080, 720, 400, false, false);
  ASSERT_EQ(layout.width, 1440);
  FrameScaler scaler;
  scaler.Configure(layout, 720, 400);
  const auto out = ScaleAll(scaler, frame, layout);
  for (int y = 0; y < layout.height; ++y) {
    for (int x = 0; x < layout.width; ++x) {
      ASSERT_EQ(out[static_cast<size_t>(y * layout.width + x)], frame.At(x / 2, y / 2))
          << x << "," << y;
    }
  }
  // At 1:1 the window is the frame.
  const WindowLayout exact = ComputeLayout(720, 400, 720, 400, false, false);
  scaler.Configure(exact, 720, 400);
  EXPECT_EQ(ScaleAll(scaler, frame, exact), frame.pixels);
}

TEST(FrameScalerTest, FourThirdsKeepsWholeScanLinesAndBlendsAcrossDots) {
  // A dot column pattern: white dot, black dot, ... on every line.
  Image frame{720, 400, std::vector<uint32_t>(720 * 400)};
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 720; ++x) {
      frame.pixels[static_cast<size_t>(y * 720 + x)] = x % 2 ? 0xFF000000u : 0xFFFFFFFFu;
    }
  }
  frame.pixels[static_cast<size_t>(5) * 720 + 0] = 0xFF0000FFu;  // line 5 starts blue
  const WindowLayout layout = ComputeLayout(1067, 800, 720, 400, true, false);
  ASSERT_TRUE(layout.linear);
  ASSERT_EQ(layout.prescaleY, 2);
  FrameScaler scaler;
  scaler.Configure(layout, 720, 400);
  const auto out = ScaleAll(scaler, frame, layout);
  auto at = [&](int x, int y) { return out[static_cast<size_t>(y * layout.width + x)]; };
  // Each scan line is two window rows alike, and nothing of line 5 leaks into line 4 or 6.
  for (int x = 0; x < layout.width; ++x) {
    ASSERT_EQ(at(x, 10), at(x, 11));
    ASSERT_EQ(at(x, 8), at(x, 9));
  }
  EXPECT_EQ(at(0, 10), 0xFF0000FFu);
  EXPECT_EQ(at(0, 8), 0xFFFFFFFFu);
  EXPECT_EQ(at(0, 12), 0xFFFFFFFFu);
  // Across, 720 dots become 1067 pixels: some pixels are blends, grey and the same in each
  // channel, never outside the two dots' range.
  int blends = 0;
  for (int x = 0; x < layout.width; ++x) {
    const uint32_t p = at(x, 0);
    const uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    EXPECT_EQ(p >> 24, 0xFFu);
    EXPECT_TRUE(r == g && g == b) << x;
    if (r != 0 && r != 0xFF) ++blends;
  }
  EXPECT_GT(blends, 300);
}

struct RedrawCase {
  const char* name;
  int windowWidth, windowHeight;
  bool aspect43, smooth;
};

void PrintTo(const RedrawCase& c, std::ostream* os) { *os << c.name; }

class PartialRedraw : public testing::TestWithParam<RedrawCase> {};

// One character cell changes (a cursor blinks, a key is typed) and one pixel at each edge:
// redrawing what Affected says leaves every window pixel as scaling the new frame whole.
TEST_P(PartialRedraw, MatchesAWholeRedraw) {
  const RedrawCase& c = GetParam();
  const WindowLayout layout =
      ComputeLayout(c.windowWidth, c.windowHeight, 720, 400, c.aspect43, c.smooth);
  FrameScaler scaler;
  scaler.Configure(layout, 720, 400);
  const Image before = Noise(720, 400, 4);
  const std::vector<Area> changes = {
      {9 * 37, 16 * 12, 9, 16}, {0, 0, 1, 1}, {719, 399, 1, 1}, {0, 200, 720, 1}, {360, 0, 1, 400}};
  for (const Area& change : changes) {
    Image after = before;
    for (int y = change.y; y < change.y + change.height; ++y) {
      for (int x = change.x; x < change.x + change.width; ++x) {
        after.pixels[static_cast<size_t>(y * 720 + x)] ^= 0x00FFFFFFu;
      }
    }
    ASSERT_EQ(ChangedArea(before, after), change);
    auto window = ScaleAll(scaler, before, layout);
    const Area affected = scaler.Affected(change);
    ASSERT_FALSE(affected.Empty());
    // Far smaller than the window for a cell: that is the point of it.
    if (change.width == 9) {
      EXPECT_LT(affected.width * affected.height, layout.width * 60);
    }
    scaler.Scale(after, affected, window.data(), layout.width);
    EXPECT_EQ(window, ScaleAll(scaler, after, layout))
        << "change at " << change.x << "," << change.y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PartialRedraw,
    testing::Values(RedrawCase{"FourThirdsDoubled", 1067, 800, true, false},
                    RedrawCase{"FourThirdsTripled", 1600, 1200, true, false},
                    RedrawCase{"FourThirdsNarrow", 1000, 1000, true, false},
                    RedrawCase{"SquarePixelsDoubled", 1920, 1080, false, false},
                    RedrawCase{"SquarePixelsExact", 720, 400, false, false},
                    RedrawCase{"SquarePixelsShrunk", 360, 300, false, false},
                    RedrawCase{"SmoothFourThirds", 1000, 1000, true, true},
                    RedrawCase{"SmoothSquare", 1913, 1031, false, true}),
    [](const testing::TestParamInfo<RedrawCase>& test) { return std::string(test.param.name); });

}  // namespace
