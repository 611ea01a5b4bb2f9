/*
 * Decodes short compressed text screens and compares the whole destination buffer, so that a stray
 * write fails a test just as a missing one does. Tables list the stream and the cells it must
 * produce; a helper turns these into an expected buffer and names the first byte that differs.
 * Further tests cover long runs, codes at varying positions and buffer ends, and pseudo-random
 * streams are checked against a simple byte-wise decoder kept here. The last group goes through
 * the machine's colour text memory, addressing the destination by row and column.
 */
#include "screen/uncrunch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/machine.h"

namespace screen {
namespace {

// Every byte of a buffer starts as this, so that a cell the decoder must not touch shows it.
constexpr uint8_t kUntouched = 0xEE;

// A cell the stream must write; cells a case does not list are expected to keep the marker.
struct Cell {
  int column, row;  // 1-based, relative to the buffer's start
  uint8_t character, attribute;
};

// A text buffer of `rows` rows filled with kUntouched, and the picture expected after decoding.
struct Screens {
  // The second buffer is copied from the first, which works only because `actual` is declared
  // before `expected`: members are initialised in declaration order.
  explicit Screens(int rows) : actual(size_t(rows) * 160, kUntouched), expected(actual) {}
  void Expect(int column, int row, uint8_t character, uint8_t attribute) {
    // Column 13 of row 3 is byte 2 * 160 + 12 * 2 = 344. The at() calls below throw if a table
    // names a cell outside the buffer.
    const size_t at = size_t(row - 1) * 160 + size_t(column - 1) * 2;
    expected.at(at) = character;
    expected.at(at + 1) = attribute;
  }
  void ExpectText(int column, int row, const std::string& text, uint8_t attribute) {
    for (size_t i = 0; i < text.size(); ++i) {
      Expect(column + int(i), row, uint8_t(text[i]), attribute);
    }
  }
  std::vector<uint8_t> actual, expected;
};

// Where two pictures first differ, as "column,row byte" for a readable failure.
std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // Only the length of `a` is walked, so both buffers must have the same size. An empty result
  // means they are equal.
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) {
      // The reverse of the offset formula: byte 344 gives 344 % 160 / 2 + 1 = column 13 and 344 /
      // 160 + 1 = row 3, and an even byte is a character.
      return "column " + std::to_string(i % 160 / 2 + 1) + " row " + std::to_string(i / 160 + 1) +
             (i % 2 ? " attribute " : " character ") + std::to_string(a[i]) + " expected " +
             std::to_string(b[i]);
    }
  }
  return "";
}

struct DecodeCase {
  const char* name;
  std::vector<uint8_t> stream;
  int column, row;  // destination
  std::vector<Cell> cells;
};

// Makes GoogleTest show the case name in its messages in place of the raw struct.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class ByteCodes : public testing::TestWithParam<DecodeCase> {};

TEST_P(ByteCodes, WritesExactlyTheseCells) {
  const DecodeCase& c = GetParam();
  Screens s(8);
  for (const Cell& cell : c.cells) s.Expect(cell.column, cell.row, cell.character, cell.attribute);
  UncrunchInto(s.actual, size_t(c.row - 1) * 160 + size_t(c.column - 1) * 2, c.stream);
  EXPECT_EQ(FirstDifference(s.actual, s.expected), "");
}

// The attribute starts at 0 and colour codes change only their own bits. In the blink case 1Bh
// gives 80h, 0Eh gives 8Eh, 12h gives AEh, 17h gives FEh and 10h gives 8Eh again. Run counts are
// one less than the cells written, so count 0 writes one cell. The last three cases end inside a
// run code, which must write nothing for that run.
INSTANTIATE_TEST_SUITE_P(
    Decoder, ByteCodes,
    testing::Values(
        DecodeCase{"Empty", {}, 1, 1, {}},
        DecodeCase{"CharacterBeforeAnyColourIsBlackOnBlack", {'A'}, 1, 1, {{1, 1, 'A', 0x00}}},
        DecodeCase{"Foreground", {0x0E, 'A'}, 1, 1, {{1, 1, 'A', 0x0E}}},
        DecodeCase{"ForegroundKeepsBackground",
                   {0x14, 0x03, 'x', 0x0F, 'y'},
                   1,
                   1,
                   {{1, 1, 'x', 0x43}, {2, 1, 'y', 0x4F}}},
        DecodeCase{"BackgroundKeepsForegroundAndBlink",
                   {0x1B, 0x0E, 0x12, 'A', 0x17, 'B', 0x10, 'C'},
                   1,
                   1,
                   {{1, 1, 'A', 0xAE}, {2, 1, 'B', 0xFE}, {3, 1, 'C', 0x8E}}},
        DecodeCase{"BlinkToggledTwiceRestoresTheAttribute",
                   {0x0E, 0x1B, 'a', 0x1B, 'b'},
                   1,
                   1,
                   {{1, 1, 'a', 0x8E}, {2, 1, 'b', 0x0E}}},
        DecodeCase{"IgnoredCodesNeitherWriteNorMove",
                   {0x0E, 0x1C, 0x1D, 0x1E, 0x1F, 'a'},
                   1,
                   1,
                   {{1, 1, 'a', 0x0E}}},
        DecodeCase{
            "SpaceRunOfOne", {0x0A, 0x19, 0, 'x'}, 1, 1, {{1, 1, ' ', 0x0A}, {2, 1, 'x', 0x0A}}},
        DecodeCase{"CharRunOfThree",
                   {0x0C, 0x1A, 2, 0x41, 'b'},
                   5,
                   2,
                   {{5, 2, 'A', 0x0C}, {6, 2, 'A', 0x0C}, {7, 2, 'A', 0x0C}, {8, 2, 'b', 0x0C}}},
        DecodeCase{"CharRunWritesAControlCharacter", {0x1A, 0, 0x05}, 1, 1, {{1, 1, 0x05, 0x00}}},
        DecodeCase{"CharRunOperandIsNotACode",
                   {0x0F, 0x1A, 1, 0x18, 'z'},
                   1,
                   1,
                   {{1, 1, 0x18, 0x0F}, {2, 1, 0x18, 0x0F}, {3, 1, 'z', 0x0F}}},
        DecodeCase{
            "LineAdvanceKeepsTheDestinationColumn",
            {0x07, 'a', 'b', 'c', 0x18, 'd', 0x18, 0x18, 'e'},
            13,
            3,
            {{13, 3, 'a', 7}, {14, 3, 'b', 7}, {15, 3, 'c', 7}, {13, 4, 'd', 7}, {13, 6, 'e', 7}}},
        DecodeCase{"LongLineRunsOnAndTheAdvanceStillReturnsBelowTheLineStart",
                   {0x02, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x18, 'z'},
                   76,
                   1,
                   {{76, 1, 'a', 2},
                    {77, 1, 'b', 2},
                    {78, 1, 'c', 2},
                    {79, 1, 'd', 2},
                    {80, 1, 'e', 2},
                    {1, 2, 'f', 2},
                    {2, 2, 'g', 2},
                    {3, 2, 'h', 2},
                    {76, 2, 'z', 2}}},
        DecodeCase{
            "TrailingLineAdvancesWriteNothing", {'a', 0x18, 0x18, 0x18}, 1, 1, {{1, 1, 'a', 0}}},
        DecodeCase{"StreamEndingAfterARunCode", {0x0E, 'a', 0x19}, 1, 1, {{1, 1, 'a', 0x0E}}},
        DecodeCase{"StreamEndingAfterACharRunCount", {'a', 0x1A, 5}, 1, 1, {{1, 1, 'a', 0}}},
        DecodeCase{"StreamEndingAfterACharRunCode", {0x1A}, 1, 1, {}}),
    [](const testing::TestParamInfo<DecodeCase>& test) { return std::string(test.param.name); });

TEST(Decoder, SpaceRunOf256CellsRunsOverThreeRows) {
  Screens s(8);
  for (int i = 0; i < 256; ++i) s.Expect(1 + i % 80, 2 + i / 80, ' ', 0x1E);
  // 256 cells are three full rows and 16 more, so a run from row 2 ends at column 16 of row 5 and
  // the next character lands in column 17.
  s.Expect(17, 5, '!', 0x1E);
  const std::vector<uint8_t> stream = {0x11, 0x0E, 0x19, 0xFF, '!'};
  UncrunchInto(s.actual, 160, stream);
  EXPECT_EQ(FirstDifference(s.actual, s.expected), "");
}

TEST(Decoder, CharRunOf256Cells) {
  Screens s(8);
  for (int i = 0; i < 256; ++i) s.Expect(1 + i % 80, 1 + i / 80, 0xB0, 0x09);
  // Count FFh is the longest run, 256 cells. No background code comes first, so the attribute is
  // just the foreground, 09h.
  const std::vector<uint8_t> stream = {0x09, 0x1A, 0xFF, 0xB0};
  UncrunchInto(s.actual, 0, stream);
  EXPECT_EQ(FirstDifference(s.actual, s.expected), "");
}

// Printable characters are handled in blocks; a code at any place inside a block must leave the
// cells after the last character as they were.
TEST(Decoder, CodeAtEveryPositionOfACharacterRun) {
  // Up to 20 characters come before the code, so that it falls at many different places relative
  // to a block's start.
  for (int n = 0; n <= 20; ++n) {
    SCOPED_TRACE("characters before the code: " + std::to_string(n));
    Screens s(4);
    std::vector<uint8_t> stream;
    for (int i = 0; i < n; ++i) {
      stream.push_back(uint8_t('a' + i));
      s.Expect(1 + i, 1, uint8_t('a' + i), 0x00);
    }
    // 'Z' must take the new colour and directly follow the run, and 'Y' must land under the line's
    // start. A block store that reached past the code would leave changed cells after 'Z'.
    stream.insert(stream.end(), {0x0C, 'Z', 0x18, 'Y'});
    s.Expect(n + 1, 1, 'Z', 0x0C);
    s.Expect(1, 2, 'Y', 0x0C);
    UncrunchInto(s.actual, 0, stream);
    EXPECT_EQ(FirstDifference(s.actual, s.expected), "");
  }
}

// A buffer inside a larger block: whatever the stream does, the bytes around it stay as they were.
TEST(Decoder, NeverWritesOutsideItsBuffer) {
  struct Case {
    const char* name;
    size_t size;    // bytes in the buffer
    size_t offset;  // destination
    std::vector<uint8_t> stream;
    size_t firstUntouched;  // bytes from the buffer's start that are written; the rest stay
  };
  const std::vector<uint8_t> letters(40, 'q');
  // Only whole cells that fit are written. From offset 2 a 22-byte buffer has room for ten of the
  // 40 letters, and in 21 bytes the last odd byte stays as it was. Two line advances move to byte
  // 320 of a 160-byte buffer, so nothing after them is stored.
  const Case cases[] = {
      {"SpaceRunPastTheEnd", 160, 100, {0x19, 0xFF}, 160},
      {"CharRunPastTheEnd", 30, 0, {0x1A, 0xFF, 'x'}, 30},
      {"CharactersPastTheEnd", 22, 2, letters, 22},
      {"HalfCellAtTheEndIsSkipped", 21, 0, letters, 20},
      {"LineAdvancePastTheEnd", 160, 0, {0x18, 0x18, 'a', 0x19, 3}, 0},
      {"DestinationPastTheEnd", 16, 40, letters, 0},
  };
  constexpr size_t kGuard = 64;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> block(kGuard + c.size + kGuard, kUntouched);
    // The decoder sees only the middle part; the guard bytes before and after it belong to the
    // same vector, so a stray write into them can be checked.
    std::span<uint8_t> text(block.data() + kGuard, c.size);
    UncrunchInto(text, c.offset, c.stream);
    for (size_t i = 0; i < block.size(); ++i) {
      // For the first case this covers buffer bytes 100 to 159. Where firstUntouched is 0 the
      // range is empty and the entire block must keep the marker.
      const bool inside = i >= kGuard + c.offset && i < kGuard + c.firstUntouched;
      if (!inside) {
        ASSERT_EQ(block[i], kUntouched) << "byte " << int(i) - int(kGuard);
      } else {
        ASSERT_NE(block[i], kUntouched) << "byte " << int(i) - int(kGuard);
      }
    }
  }
}

TEST(Decoder, ContinuesAfterRunningOffTheEndWhenALineAdvanceComesBack) {
  // Two rows: a run of 201 cells overflows both, the advance returns to the start of row 2.
  Screens s(2);
  // The buffer holds 160 cells, so the last 41 of the run are dropped.
  for (int i = 0; i < 160; ++i) s.Expect(1 + i % 80, 1 + i / 80, ' ', 0x05);
  // The first advance goes to byte 160, the start of row 2, although the run went beyond the
  // buffer. The second goes to byte 320, past the end, so 'r' is lost.
  s.Expect(1, 2, 'q', 0x05);
  const std::vector<uint8_t> stream = {0x05, 0x19, 200, 0x18, 'q', 0x18, 'r'};
  UncrunchInto(s.actual, 0, stream);
  EXPECT_EQ(FirstDifference(s.actual, s.expected), "");
}

// The decoder byte by byte as the format describes it, for comparing the real one against on
// streams no table covers: every mix of codes, characters and runs at every alignment.
void ReferenceDecode(std::vector<uint8_t>& text, size_t offset, const std::vector<uint8_t>& s) {
  uint8_t attribute = 0;
  // The line's start is kept apart from the current cell, since an advance counts from the former
  // however far the text ran.
  size_t lineStart = offset, cell = offset;
  auto put = [&](uint8_t c) {
    if (cell + 2 <= text.size()) {
      text[cell] = c;
      text[cell + 1] = attribute;
    }
    // Moves on even when the cell did not fit, so that positions stay right after an overflow.
    cell += 2;
  };
  for (size_t i = 0; i < s.size(); ++i) {
    const uint8_t b = s[i];
    if (b >= 0x20) {
      put(b);
    } else if (b <= 0x0F) {
      // Keeps background and blink, the high four bits.
      attribute = uint8_t((attribute & 0xF0) | b);
    } else if (b <= 0x17) {
      // The mask 8Fh keeps blink and foreground: AEh followed by code 17h becomes 8Eh | 70h = FEh.
      attribute = uint8_t((attribute & 0x8F) | ((b - 0x10) << 4));
    } else if (b == 0x18) {
      lineStart += 160;
      cell = lineStart;
    } else if (b == 0x19 && i + 1 < s.size()) {
      // Counting down to 0 inclusive writes count + 1 cells. The operand is consumed here, so it
      // is not read as a code of its own.
      for (int n = s[++i]; n >= 0; --n) put(' ');
    } else if (b == 0x1A && i + 2 < s.size()) {
      const int n = s[++i];
      const uint8_t c = s[++i];
      for (int k = n; k >= 0; --k) put(c);
    } else if (b == 0x19 || b == 0x1A) {
      // Reached only when a run's operands are cut off. Decoding ends here, so a lone count is not
      // taken for a colour or a character.
      break;
    } else if (b == 0x1B) {
      attribute ^= 0x80;
    }
  }
}

TEST(Decoder, AgreesWithTheByteWiseDecoderOnMixedStreams) {
  // A fixed seed makes each run produce the same streams, so a failing round can be repeated.
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245 + 12345;
    // The low bits of such a generator repeat after short periods, so they are shifted out before
    // the remainder is taken.
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 3000; ++round) {
    // Mostly characters with colour codes between them, some runs, line advances and others.
    std::vector<uint8_t> stream(next(120));
    for (uint8_t& b : stream) {
      const uint32_t kind = next(20);
      // Of 20 kinds, 12 are characters, 3 foreground codes, 2 background codes, 1 a code from 18h
      // to 1Fh and 2 any code below 18h. Runs may be cut off or take any byte as an operand.
      b = kind < 12    ? uint8_t(0x20 + next(0xE0))
          : kind < 15  ? uint8_t(next(16))
          : kind < 17  ? uint8_t(0x10 + next(8))
          : kind == 17 ? uint8_t(0x18 + next(8))
                       : uint8_t(next(24));
    }
    // About a quarter of the buffers are under 64 bytes and may be empty; the others are one to
    // four rows plus up to two bytes, which gives odd sizes too. The offset can lie up to 7 bytes
    // past the end.
    const size_t size = next(4) == 0 ? next(64) : 160 * (1 + next(4)) + next(3);
    const size_t offset = next(static_cast<uint32_t>(size + 8));
    std::vector<uint8_t> expected(size), actual(size);
    // Both buffers start with the same varied bytes, so what neither decoder writes stays equal.
    for (size_t k = 0; k < size; ++k) expected[k] = actual[k] = uint8_t(next(256));
    ReferenceDecode(expected, offset, stream);
    UncrunchInto(actual, offset, stream);
    ASSERT_EQ(actual, expected) << "round " << round << ", size " << size << ", offset " << offset;
  }
}

class UncrunchScreenTest : public testing::Test {
 protected:
  // Points at the cell's two bytes: [0] is the character, [1] the attribute.
  uint8_t* Text(int column, int row) {
    return machine.Mem().At(pc::kColourText + pc::Linear(row - 1) * 160 +
                            pc::Linear(column - 1) * 2);
  }
  pc::VirtualClock clock;
  pc::Machine machine{clock};
};

TEST_F(UncrunchScreenTest, DecodesAtRowAndColumnOfTheColourBuffer) {
  const std::vector<uint8_t> stream = {0x0B, 'H', 'i', 0x18, 'o'};
  // The row comes before the column here, the opposite of Text(column, row).
  UncrunchScreen(machine.Mem(), stream, 26, 13, uint16_t(stream.size()));
  EXPECT_EQ(Text(13, 26)[0], 'H');
  EXPECT_EQ(Text(13, 26)[1], 0x0B);
  EXPECT_EQ(Text(14, 26)[0], 'i');
  EXPECT_EQ(Text(13, 27)[0], 'o');
  EXPECT_EQ(Text(13, 27)[1], 0x0B);
  EXPECT_EQ(Text(12, 26)[0], 0x20);  // the mode set's blank, untouched
  EXPECT_EQ(Text(15, 26)[1], 0x07);
}

TEST_F(UncrunchScreenTest, LengthLimitsTheSource) {
  const std::vector<uint8_t> stream = {0x0B, 'a', 'b', 'c'};
  // The limit counts stream bytes, not cells: three bytes are the colour code, 'a' and 'b'.
  UncrunchScreen(machine.Mem(), stream, 1, 1, 3);
  EXPECT_EQ(Text(2, 1)[0], 'b');
  EXPECT_EQ(Text(3, 1)[0], 0x20);
  UncrunchScreen(machine.Mem(), stream, 2, 1, 0);
  EXPECT_EQ(Text(1, 2)[0], 0x20);
  UncrunchScreen(machine.Mem(), stream, 3, 1, 500);  // more than the source holds
  EXPECT_EQ(Text(3, 3)[0], 'c');
}

TEST_F(UncrunchScreenTest, HintOverAFormsBottomRowLeavesTheRestOfTheRow) {
  // A form's row 50, then a 28-cell overlay at column 19.
  const std::vector<uint8_t> form = {0x09, 0x1A, 79, 0xC4};
  UncrunchScreen(machine.Mem(), form, 50, 1, uint16_t(form.size()));
  // The run gives two cells, '[' one and the 25 added letters the rest: 28 cells from column 19
  // end at column 46.
  std::vector<uint8_t> hint = {0x0F, 0x1A, 1, 0xC4, '['};
  while (hint.size() < 30) hint.push_back('x');
  UncrunchScreen(machine.Mem(), hint, 50, 19, uint16_t(hint.size()));
  for (int column = 1; column <= 80; ++column) {
    SCOPED_TRACE(column);
    if (column < 19 || column > 46) {
      EXPECT_EQ(Text(column, 50)[0], 0xC4);
      EXPECT_EQ(Text(column, 50)[1], 0x09);
    } else {
      EXPECT_EQ(Text(column, 50)[1], 0x0F);
    }
  }
}

TEST_F(UncrunchScreenTest, StaysInsideTheColourWindow) {
  // Row 205 starts 128 bytes before the end of the 32 KiB window.
  machine.Mem().Fill(pc::kColourText + pc::kTextWindow, 64, kUntouched);
  // Only 64 of the 256 spaces fit into row 205 before the window ends, and the advance then leads
  // to row 206, outside it.
  const std::vector<uint8_t> stream = {0x0E, 0x19, 0xFF, 0x18, 'x'};
  UncrunchScreen(machine.Mem(), stream, 205, 1, uint16_t(stream.size()));
  EXPECT_EQ(Text(64, 205)[0], ' ');
  EXPECT_EQ(Text(64, 205)[1], 0x0E);
  for (pc::Linear a = 0; a < 64; ++a) {
    EXPECT_EQ(machine.Mem().Read8(pc::kColourText + pc::kTextWindow + a), kUntouched);
  }
  // Starts at 254 * 160 + 254 * 2 = 41148, already beyond the 32768 bytes of the window, so
  // nothing may be written after its end.
  UncrunchScreen(machine.Mem(), stream, 255, 255, uint16_t(stream.size()));
  for (pc::Linear a = 0; a < 64; ++a) {
    EXPECT_EQ(machine.Mem().Read8(pc::kColourText + pc::kTextWindow + a), kUntouched);
  }
}

}  // namespace
}  // namespace screen
