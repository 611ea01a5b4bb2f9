// The page's scaler and what it draws again: nearest pixel into the canvas, whole scan lines at
// 4:3, only the area that changed, and that area found from the pictures.

#include "host/web/page_scaler.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "host/web/changed_area.h"

namespace {

using host::web::PixelRect;

// A frame whose every pixel is its own colour: x + y * width.
std::vector<uint32_t> NumberedFrame(int width, int height) {
  std::vector<uint32_t> frame(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint32_t>(i);
  return frame;
}

TEST(PageScaler, EachCanvasPixelShowsTheFramePixelUnderItsCentre) {
  struct Case {
    int width, height;
  };
  // 4:3 on a 1280x800 window at a device pixel ratio of 2 (whole scan lines), a phone's width,
  // twice the frame, and the frame itself.
  for (const Case c :
       {Case{2133, 1600}, Case{1067, 800}, Case{1440, 800}, Case{720, 400}, Case{355, 197}}) {
    const auto frame = NumberedFrame(720, 400);
    host::web::PageScaler scaler;
    scaler.SetSizes(720, 400, c.width, c.height);
    EXPECT_EQ(scaler.Scale(frame.data(), {0, 0, 720, 400}), (PixelRect{0, 0, c.width, c.height}));
    for (int y = 0; y < c.height; y += 7) {
      for (int x = 0; x < c.width; x += 5) {
        const int sx = static_cast<int>((x + 0.5) * 720 / c.width);
        const int sy = static_cast<int>((y + 0.5) * 400 / c.height);
        ASSERT_EQ(scaler.Pixels()[static_cast<size_t>(y) * c.width + x],
                  static_cast<uint32_t>(sx + sy * 720))
            << c.width << "x" << c.height << " at " << x << "," << y;
      }
    }
  }
}

TEST(PageScaler, AtWholeMultiplesOfTheHeightEveryScanLineIsAsTallAsTheNext) {
  const auto frame = NumberedFrame(720, 400);
  host::web::PageScaler scaler;
  scaler.SetSizes(720, 400, 1600, 1200);
  scaler.Scale(frame.data(), {0, 0, 720, 400});
  std::vector<int> rows(400, 0);
  for (int y = 0; y < 1200; ++y) rows[scaler.Pixels()[static_cast<size_t>(y) * 1600] / 720]++;
  for (int r = 0; r < 400; ++r) ASSERT_EQ(rows[r], 3) << "scan line " << r;
}

TEST(PageScaler, OnlyTheChangedAreaIsDrawnAgainAndItMatchesAWholeDraw) {
  auto frame = NumberedFrame(720, 400);
  host::web::PageScaler partial, whole;
  partial.SetSizes(720, 400, 1067, 800);
  whole.SetSizes(720, 400, 1067, 800);
  partial.Scale(frame.data(), {0, 0, 720, 400});
  // The cursor's cell at column 36, row 2 changes.
  const PixelRect cell{36 * 9, 2 * 16, 9, 16};
  for (int y = cell.y; y < cell.y + cell.height; ++y) {
    for (int x = cell.x; x < cell.x + cell.width; ++x)
      frame[static_cast<size_t>(y) * 720 + x] ^= 1u << 31;
  }
  const PixelRect drawn = partial.Scale(frame.data(), cell);
  whole.Scale(frame.data(), {0, 0, 720, 400});
  EXPECT_EQ(partial.Pixels(), whole.Pixels());
  // No more than the cell's own canvas pixels, plus the rounding of its edges.
  EXPECT_LE(drawn.width, 15);
  EXPECT_EQ(drawn.height, 32);
  EXPECT_EQ(partial.Scale(frame.data(), {}), PixelRect{});
}

pc::Picture Screen() {
  pc::Picture picture;
  for (auto& cell : picture.cells) cell.character = ' ';
  picture.cursor.visible = true;
  picture.cursor.column = 36;
  picture.cursor.row = 2;
  return picture;
}

TEST(ChangedArea, ACursorBlinkIsItsCellAndALetterIsItsCellToo) {
  const pc::Picture before = Screen();
  pc::Picture blink = before;
  blink.cursor.phaseOn = false;
  EXPECT_EQ(host::web::ChangedArea(blink, before), (PixelRect{36 * 9, 2 * 16, 9, 16}));
  EXPECT_EQ(host::web::ChangedArea(before, before), PixelRect{});

  // A letter typed: its cell and the cursor's old and new cell.
  pc::Picture typed = before;
  typed.At(36, 2).character = 'N';
  typed.cursor.column = 37;
  EXPECT_EQ(host::web::ChangedArea(typed, before), (PixelRect{36 * 9, 2 * 16, 18, 16}));

  // The blink phase of blinking cells turns: those cells only.
  pc::Picture prompt = before;
  prompt.At(10, 9).blinks = true;
  pc::Picture off = prompt;
  off.blinkVisible = false;
  EXPECT_EQ(host::web::ChangedArea(off, prompt), (PixelRect{10 * 9, 9 * 16, 9, 16}));

  // Scrolled or panned: everything.
  pc::Picture scrolled = before;
  scrolled.rowScan = 3;
  EXPECT_EQ(host::web::ChangedArea(scrolled, before), std::nullopt);
}

}  // namespace
