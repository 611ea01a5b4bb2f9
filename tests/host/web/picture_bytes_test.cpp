// The page's picture as bytes: what the native drawer reads back is the picture the page drew,
// and bytes it cannot draw are refused with the reason.
#include "host/web/picture_bytes.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// A picture with every field away from its default and no two cells alike.
pc::Picture Busy() {
  // Cells 0 and 256 both get character 0 and attribute 0, since 256 * 7 wraps to 0 in a byte;
  // their colours differ, with i >> 8 giving 0 against 1.
  pc::Picture p;
  for (size_t i = 0; i < p.cells.size(); ++i) {
    auto& c = p.cells[i];
    c.character = static_cast<uint8_t>(i);
    c.attribute = static_cast<uint8_t>(i * 7);
    c.foreground = {static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i * 3), 0xFC};
    c.background = {0x15, static_cast<uint8_t>(i >> 3), static_cast<uint8_t>(i * 5)};
    c.blinks = i % 3 == 0;
  }
  p.rowScan = 11;
  p.panPixels = 7;
  p.charHeight = 14;
  p.charWidth = 8;
  p.lineGraphics = false;
  p.displayOn = false;
  p.blinkVisible = false;
  // Eight different bytes, so a shortened counter or bytes read in another order than they were
  // written show up as a mismatch.
  p.frame = 0x0123456789ABCDEFull;
  p.videoMode = 7;
  p.startAddress = 0xBEEF;
  p.cursor = {true, false, 80, 25, 3, 13};
  return p;
}

// Compares field by field so that a failure names the field. A field added to the picture needs a
// line here and a value in Busy, or its loss goes unnoticed.
void ExpectSame(const pc::Picture& a, const pc::Picture& b) {
  EXPECT_TRUE(a.cells == b.cells);
  EXPECT_EQ(a.rowScan, b.rowScan);
  EXPECT_EQ(a.panPixels, b.panPixels);
  EXPECT_EQ(a.charHeight, b.charHeight);
  EXPECT_EQ(a.charWidth, b.charWidth);
  EXPECT_EQ(a.lineGraphics, b.lineGraphics);
  EXPECT_EQ(a.displayOn, b.displayOn);
  EXPECT_EQ(a.blinkVisible, b.blinkVisible);
  EXPECT_EQ(a.frame, b.frame);
  EXPECT_EQ(a.videoMode, b.videoMode);
  EXPECT_EQ(a.startAddress, b.startAddress);
  EXPECT_TRUE(a.cursor == b.cursor);
}

TEST(PictureBytes, RoundTripKeepsEveryField) {
  const pc::Picture p = Busy();
  const auto bytes = host::web::PictureToBytes(p);
  ASSERT_EQ(bytes.size(), host::web::kPictureBytes);
  ExpectSame(host::web::PictureFromBytes(bytes), p);

  // A hidden cursor keeps where the controller points, far below the picture.
  pc::Picture hidden = Busy();
  hidden.cursor = {false, true, 79, 300, 31, 2};
  ExpectSame(host::web::PictureFromBytes(host::web::PictureToBytes(hidden)), hidden);
}

TEST(PictureBytes, RefusesWhatTheRendererCannotDraw) {
  struct Case {
    const char* what;
    void (*spoil)(std::vector<uint8_t>&);
    const char* says;
  };
  // Each limit follows from Busy's values: with characters 14 lines high and 8 dots wide, row scan
  // 14 and panning 8 are the first values out of range.
  const Case cases[] = {
      {"short", [](std::vector<uint8_t>& b) { b.pop_back(); }, "not 18979"},
      {"magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, "QVP1"},
      {"width", [](std::vector<uint8_t>& b) { b[7] = 10; }, "8 or 9 dots wide, not 10"},
      {"height", [](std::vector<uint8_t>& b) { b[6] = 33; }, "1 to 32 lines high, not 33"},
      {"row scan", [](std::vector<uint8_t>& b) { b[4] = 14; }, "row scan"},
      {"panning", [](std::vector<uint8_t>& b) { b[5] = 8; }, "pel panning"},
      {"cursor row", [](std::vector<uint8_t>& b) { b[22] = 26; }, "visible cursor"},
      {"cursor lines", [](std::vector<uint8_t>& b) { b[24] = 14; }, "visible cursor"},
  };
  for (const Case& c : cases) {
    // Fresh bytes for each case, so the one spoiled byte is the sole reason for the refusal.
    auto bytes = host::web::PictureToBytes(Busy());
    c.spoil(bytes);
    try {
      host::web::PictureFromBytes(bytes);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
          << c.what << ": " << e.what();
    }
  }
}

}  // namespace
