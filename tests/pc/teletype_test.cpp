// The teletype rules the BIOS, the console and the terminal's column tracking share.

#include "pc/teletype.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds strings to pc::Teletype byte by byte and compares the kind returned for each byte and the
// cursor, which the call updates in place. Both column limits are inclusive: from column 79 of row
// 24, 'x' wraps to {0, 25} and 'y' ends at {1, 25}. Rows simply count on, so scrolling is left to
// the caller.
struct TeletypeCase {
  const char* what;
  std::string bytes;
  pc::TeletypeCursor start;
  int left, right;
  pc::TeletypeCursor end;
  std::string kinds;  // per byte: m(ove), b(ell), g(lyph)
};

class TeletypeRules : public ::testing::TestWithParam<TeletypeCase> {};

TEST_P(TeletypeRules, MoveTheCursorAsATeletype) {
  const TeletypeCase& c = GetParam();
  pc::TeletypeCursor cursor = c.start;
  std::string kinds;
  for (char ch : c.bytes) {
    switch (pc::Teletype(static_cast<uint8_t>(ch), cursor, c.left, c.right)) {
      case pc::TeletypeByte::Move:
        kinds += 'm';
        break;
      case pc::TeletypeByte::Bell:
        kinds += 'b';
        break;
      case pc::TeletypeByte::Glyph:
        kinds += 'g';
        break;
    }
  }
  EXPECT_EQ(kinds, c.kinds);
  EXPECT_EQ(cursor.column, c.end.column);
  EXPECT_EQ(cursor.row, c.end.row);
}

// The control-byte case passes a length of 3 because its first byte is NUL, which would otherwise
// end the string at once. Each what becomes part of a test name, so it may hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Bytes, TeletypeRules,
    ::testing::Values(
        TeletypeCase{"CrGoesToTheWindowsLeftEdge", "ab\r", {12, 3}, 10, 19, {10, 3}, "ggm"},
        TeletypeCase{"LfKeepsTheColumn", "\n\n", {5, 0}, 0, 79, {5, 2}, "mm"},
        TeletypeCase{"BsStopsAtTheLeftEdge", "\b\b\b", {11, 4}, 10, 19, {10, 4}, "mmm"},
        TeletypeCase{"BellLeavesTheCursor", "\a", {7, 7}, 0, 79, {7, 7}, "b"},
        TeletypeCase{"TheLastColumnsGlyphWraps", "xy", {79, 24}, 0, 79, {1, 25}, "gg"},
        TeletypeCase{"AWindowWrapsAtItsRightEdge", "abc", {18, 2}, 10, 19, {11, 3}, "ggg"},
        TeletypeCase{"ControlBytesOtherThanTheFourAreGlyphs",
                     std::string("\0\x1b\t", 3),
                     {0, 0},
                     0,
                     79,
                     {3, 0},
                     "ggg"}),
    [](const auto& test) { return std::string(test.param.what); });

}  // namespace
