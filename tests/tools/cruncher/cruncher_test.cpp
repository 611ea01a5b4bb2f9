// The cruncher's encoding, byte for byte on small cases, and decoded back by the program's own
// decoder on larger random pictures.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "screen/uncrunch.h"
#include "tools/cruncher/crunch.h"

namespace tools {
namespace {

using Bytes = std::vector<uint8_t>;

// A picture, the part of it to crunch and the exact bytes wanted. The region is given as column,
// row, width and height, and cells outside `rows` are left as the grid starts them.
struct CrunchCase {
  const char* name;
  std::vector<std::vector<Cell>> rows;  // from column 1, row 1
  Region region;
  Bytes expected;
};

void PrintTo(const CrunchCase& c, std::ostream* os) { *os << c.name; }

// The cast keeps characters above 7Fh from turning negative where char is signed.
Cell C(char ch, uint8_t a) { return Cell{static_cast<uint8_t>(ch), a}; }
std::vector<Cell> Repeat(Cell c, int n) { return std::vector<Cell>(size_t(n), c); }

class CrunchBytes : public testing::TestWithParam<CrunchCase> {};

TEST_P(CrunchBytes, AreTheShortestCodes) {
  const CrunchCase& k = GetParam();
  CellGrid grid;
  for (size_t r = 0; r < k.rows.size(); ++r) {
    // The grid counts from 1 and the vectors from 0.
    for (size_t c = 0; c < k.rows[r].size(); ++c) grid.Set(int(c) + 1, int(r) + 1, k.rows[r][c]);
  }
  EXPECT_EQ(Crunch(grid, k.region, JoinFor(k.region)), k.expected);
}

// Codes 00h-0Fh set the foreground, 10h-17h the background, and 1Bh toggles blink, starting from
// black on black. 18h goes to the next line, 19h n stands for n + 1 spaces, and 1Ah n c for n + 1
// copies of c. A run is used only where it is shorter: three spaces take two bytes instead of
// three, while three other characters would take three either way. Control characters need a run
// even when short, since a bare 05h would be read as a colour. With 320 equal cells, 256 give
// operand 255 and the other 64 give 63.
INSTANTIATE_TEST_SUITE_P(
    Cases, CrunchBytes,
    testing::Values(
        CrunchCase{"FirstColourIsSetFromBlack", {{C('A', 0x07)}}, {1, 1, 1, 1}, {0x07, 'A'}},
        CrunchCase{"BlackOnBlackNeedsNoCode", {{C('A', 0x00)}}, {1, 1, 1, 1}, {'A'}},
        CrunchCase{"ColourOnlyWhenItChanges",
                   {{C('A', 0x07), C('B', 0x07), C('C', 0x0E), C('D', 0x0E)}},
                   {1, 1, 4, 1},
                   {0x07, 'A', 'B', 0x0E, 'C', 'D'}},
        CrunchCase{"BackgroundAloneIsOneCode",
                   {{C('A', 0x1F), C('B', 0x4F)}},
                   {1, 1, 2, 1},
                   {0x0F, 0x11, 'A', 0x14, 'B'}},
        CrunchCase{"BlinkOnAndOff",
                   {{C('A', 0x87), C('B', 0x07)}},
                   {1, 1, 2, 1},
                   {0x07, 0x1B, 'A', 0x1B, 'B'}},
        CrunchCase{"TwoSpacesAsThemselvesThreeAsARun",
                   {{C(' ', 0), C(' ', 0), C('x', 0), C(' ', 0), C(' ', 0), C(' ', 0)}},
                   {1, 1, 6, 1},
                   {' ', ' ', 'x', 0x19, 2}},
        CrunchCase{"ThreeCharactersAsThemselvesFourAsARun",
                   {{C('=', 0), C('=', 0), C('=', 0), C(' ', 0), C('#', 0), C('#', 0), C('#', 0),
                     C('#', 0)}},
                   {1, 1, 8, 1},
                   {'=', '=', '=', ' ', 0x1A, 3, '#'}},
        CrunchCase{"ControlCharacterOnlyThroughARun",
                   {{C('\x05', 0x07), C('\x05', 0x07)}},
                   {1, 1, 2, 1},
                   {0x07, 0x1A, 1, 0x05}},
        CrunchCase{"SameCharacterNewColourBreaksTheRun",
                   {{C('#', 0x01), C('#', 0x01), C('#', 0x01), C('#', 0x01), C('#', 0x09),
                     C('#', 0x09), C('#', 0x09), C('#', 0x09)}},
                   {1, 1, 8, 1},
                   {0x01, 0x1A, 3, '#', 0x09, 0x1A, 3, '#'}},
        CrunchCase{"NarrowRowsJoinedByLineAdvances",
                   {{C(' ', 0), C('A', 0), C('B', 0)}, {C(' ', 0), C('C', 0), C('D', 0)}},
                   {2, 1, 2, 2},
                   {'A', 'B', 0x18, 'C', 'D'}},
        CrunchCase{"LineAdvanceEndsARunOfBlanks",
                   {Repeat(C(' ', 0), 6), Repeat(C(' ', 0), 6)},
                   {2, 1, 4, 2},
                   {0x19, 3, 0x18, 0x19, 3}},
        CrunchCase{"FullWidthRowsRunOnAndBlanksCrossTheRowEnd",
                   {[] {
                      // This row leaves 79 blanks after the A and the next has 79 before the B. At
                      // full width no line advance separates them, so they form one run of 158,
                      // operand 157.
                      auto r = Repeat(C(' ', 0), 80);
                      r[0] = C('A', 0);
                      return r;
                    }(),
                    [] {
                      auto r = Repeat(C(' ', 0), 80);
                      r[79] = C('B', 0);
                      return r;
                    }()},
                   {1, 1, 80, 2},
                   {'A', 0x19, 157, 'B'}},
        CrunchCase{"RunsLongerThan256AreSplit",
                   {Repeat(C('x', 0), 80), Repeat(C('x', 0), 80), Repeat(C('x', 0), 80),
                    Repeat(C('x', 0), 80)},
                   {1, 1, 80, 4},
                   {0x1A, 255, 'x', 0x1A, 63, 'x'}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(PadTo, FillsWithIgnoredCodesThenTheTrailingAdvances) {
  struct Case {
    Bytes in;
    size_t length;
    int advances;
    Bytes out;
  };
  // Filler goes between the data and the advances: for length 4 with one advance, the A is
  // followed by two 1Fh and a final 18h. An empty string means success.
  for (const Case& k :
       {Case{{'A'}, 1, 0, {'A'}}, Case{{'A'}, 4, 0, {'A', 0x1F, 0x1F, 0x1F}},
        Case{{'A'}, 4, 1, {'A', 0x1F, 0x1F, 0x18}}, Case{{'A'}, 4, 3, {'A', 0x18, 0x18, 0x18}},
        // A run whose operand is 18h is not taken for a line advance.
        Case{{0x19, 0x18}, 3, 1, {0x19, 0x18, 0x18}}}) {
    Bytes bytes = k.in;
    EXPECT_EQ(PadTo(bytes, k.length, k.advances), "");
    EXPECT_EQ(bytes, k.out);
  }
}

TEST(PadTo, RefusesAScreenThatDoesNotFit) {
  Bytes bytes(10, 'A');
  // Ten bytes plus one advance make eleven. The refusal comes back as text, and the bytes must
  // stay as they were.
  EXPECT_EQ(PadTo(bytes, 10, 1), "needs 11 bytes, 1 more than its fixed length of 10");
  EXPECT_EQ(bytes, Bytes(10, 'A'));
}

// Random pictures with long and short runs, every kind of colour change and control characters,
// crunched and decoded by the program's decoder at the screen's own column.
TEST(CrunchRoundTrip, RandomPicturesDecodeToTheirCells) {
  // The fixed seed gives the same pictures on each run, so a failure can be repeated.
  std::mt19937 random(1995);
  // Repeated entries are drawn more often, here to favour blanks. The values 05h and 18h-1Ah are
  // also codes, so they test that such characters are never written bare.
  const uint8_t characters[] = {' ', ' ', ' ', 0xDB, 0xDB, 0xB0, 'a', 0x05, 0x18, 0x19, 0x1A};
  const uint8_t attributes[] = {0x00, 0x07, 0x07, 0x1F, 0x4E, 0x87, 0xF0};
  for (const Region region :
       {Region{1, 1, 80, 25}, Region{13, 4, 57, 6}, Region{19, 25, 28, 1}, Region{1, 20, 80, 6}}) {
    for (int picture = 0; picture < 20; ++picture) {
      CellGrid grid;
      // Declared outside the loops so that each cell starts as a copy of the one before, even
      // across row ends. Redrawing the character one time in four and the colour one in six is
      // what produces the runs.
      Cell cell;
      for (int r = 1; r <= 25; ++r) {
        for (int c = 1; c <= 80; ++c) {
          if (random() % 4 == 0) cell.character = characters[random() % sizeof characters];
          if (random() % 6 == 0) cell.attribute = attributes[random() % sizeof attributes];
          grid.Set(c, r, cell);
        }
      }
      const Bytes crunched = Crunch(grid, region, JoinFor(region));
      // Far more rows than the picture has, filled with a value missing from the character table,
      // so that stray output below the region shows up as well.
      std::vector<uint8_t> text(200 * 160, 0xEE);
      // Two bytes per cell and 160 per row: column 13, row 4 gives 3 * 160 + 12 * 2 = 504. For
      // narrow regions the starting column matters, because a line advance returns to it.
      const size_t offset = size_t(region.row - 1) * 160 + size_t(region.column - 1) * 2;
      screen::UncrunchInto(text, offset, crunched);
      for (int r = 1; r <= 200; ++r) {
        for (int c = 1; c <= 80; ++c) {
          const size_t at = size_t(r - 1) * 160 + size_t(c - 1) * 2;
          if (region.Contains(c, r)) {
            ASSERT_EQ(text[at], grid.At(c, r).character) << c << "," << r;
            ASSERT_EQ(text[at + 1], grid.At(c, r).attribute) << c << "," << r;
          } else {
            ASSERT_EQ(text[at], 0xEE) << "wrote outside at " << c << "," << r;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace tools
