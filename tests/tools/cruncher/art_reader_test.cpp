// Reading ANSI and BIN art the way the scene's editors and viewers show it, SAUCE records, and
// the screen manifest.

#include "tools/cruncher/art_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tools/cruncher/manifest.h"

namespace tools {
namespace {

// A literal passed here ends at its first zero byte, so zero bytes have to be added to the vector
// afterwards.
std::vector<uint8_t> B(const std::string& s) { return {s.begin(), s.end()}; }

// One input and the single cell checked for it. Columns and rows count from 1. The name also
// becomes the test's name, so it must be unique and made of letters and digits.
struct AnsiCase {
  const char* name;
  std::string art;
  int column, row;  // where the last 'X' lands
  uint8_t attribute;
};

// GoogleTest finds this by argument lookup and prints the name instead of the struct's raw bytes.
void PrintTo(const AnsiCase& c, std::ostream* os) { *os << c.name; }

class AnsiCells : public testing::TestWithParam<AnsiCase> {};

TEST_P(AnsiCells, PutTheCharacterWhereAndInTheColourAViewerShows) {
  const AnsiCase& k = GetParam();
  const CellGrid grid = ReadAnsi(B(k.art));
  // Stops the test before a row the grid does not have is looked at.
  ASSERT_GE(grid.Rows(), k.row);
  EXPECT_EQ(grid.At(k.column, k.row).character, 'X');
  EXPECT_EQ(grid.At(k.column, k.row).attribute, k.attribute);
}

// Fills one row exactly; what follows decides whether and when the cursor moves to row 2.
const std::string k80(80, '-');

// Attributes hold the foreground in bits 0-3, with bold as bit 3, the background in bits 4-6 and
// blink in bit 7. ANSI numbers red 1, yellow 3, blue 4 and cyan 6, while VGA has them as 4, 6, 1
// and 3. So 1;33;44 is 6 + 8 on 1, or 1Eh, and 31;46 is 34h. Reverse video turns 34;47, which is
// 71h, into 17h. In CursorUpDownBack the row goes 1, 6, 4 and the column 1, 10, 7.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnsiCells,
    testing::Values(AnsiCase{"PlainTextIsLightGrey", "abX", 3, 1, 0x07},
                    AnsiCase{"BoldYellowOnBlue", "\x1b[1;33;44mX", 1, 1, 0x1E},
                    AnsiCase{"AnsiColourOrderBecomesVgaOrder", "\x1b[31;46mX", 1, 1, 0x34},
                    AnsiCase{"ResetAfterColours", "\x1b[1;31;44m\x1b[0mX", 1, 1, 0x07},
                    AnsiCase{"ResetByEmptyParameter", "\x1b[1;31m\x1b[mX", 1, 1, 0x07},
                    AnsiCase{"BlinkIsBit7", "\x1b[5;32mX", 1, 1, 0x82},
                    AnsiCase{"NormalIntensityAndBlinkOff", "\x1b[1;5;36m\x1b[22;25mX", 1, 1, 0x03},
                    AnsiCase{"DefaultColours", "\x1b[1;35;42m\x1b[39;49mX", 1, 1, 0x0F},
                    AnsiCase{"ReverseVideoSwaps", "\x1b[34;47m\x1b[7mX", 1, 1, 0x17},
                    AnsiCase{"BrightForeground", "\x1b[94mX", 1, 1, 0x09},
                    AnsiCase{"BrightBackgroundIsTheBlinkBit", "\x1b[101mX", 1, 1, 0xC7},
                    AnsiCase{"TrueColourOperandsSkipped", "\x1b[38;2;1;2;3;33mX", 1, 1, 0x06},
                    AnsiCase{"CursorForward", "ab\x1b[5CX", 8, 1, 0x07},
                    AnsiCase{"CursorForwardStopsAtColumn80", "\x1b[200CX", 80, 1, 0x07},
                    AnsiCase{"CursorPosition", "\x1b[3;10HX", 10, 3, 0x07},
                    AnsiCase{"CursorPositionDefaultsToHome", "abc\x1b[HX", 1, 1, 0x07},
                    AnsiCase{"CursorUpDownBack", "\x1b[5B\x1b[2A\x1b[9C\x1b[3DX", 7, 4, 0x07},
                    AnsiCase{"CursorUpStopsAtRow1", "\x1b[9AX", 1, 1, 0x07},
                    AnsiCase{"SaveAndRestore", "\x1b[2;5H\x1b[s\x1b[9;9Hzz\x1b[uX", 5, 2, 0x07},
                    AnsiCase{"CrLfStartsTheNextRow", "abc\r\nX", 1, 2, 0x07},
                    AnsiCase{"LfAloneAlsoReturns", "abc\nX", 1, 2, 0x07},
                    AnsiCase{"TabToNextStop", "ab\tX", 9, 1, 0x07},
                    AnsiCase{"FullRowWrapsByItself", k80 + "X", 1, 2, 0x07},
                    AnsiCase{"FullRowThenCrLfIsNoExtraRow", k80 + "\r\nX", 1, 2, 0x07},
                    AnsiCase{"FullRowThenColourThenText", k80 + "\x1b[31mX", 1, 2, 0x04},
                    AnsiCase{"PrivateModesIgnored", "\x1b[?7h\x1b[?33hX", 1, 1, 0x07},
                    AnsiCase{"ControlGlyphsAreCharacters", "\x01\x02X", 3, 1, 0x07}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ReadAnsi, EofMarkerEndsTheArt) {
  // The literal is split because c and d are hex digits and would otherwise be read as part of the
  // \x1a escape.
  const CellGrid grid =
      ReadAnsi(B("ab\x1a"
                 "cd"));
  EXPECT_EQ(grid.At(2, 1).character, 'b');
  EXPECT_EQ(grid.At(3, 1), Cell{});
}

TEST(ReadAnsi, EraseLineAndClearScreen) {
  // After six letters the cursor is in column 7, and three back is column 4. Erasing from there to
  // column 80 writes spaces in the current colours, light grey on blue (17h), and leaves the c in
  // column 3.
  CellGrid grid = ReadAnsi(B("abcdef\x1b[3D\x1b[44m\x1b[K"));
  EXPECT_EQ(grid.At(3, 1).character, 'c');
  EXPECT_EQ(grid.At(4, 1), (Cell{' ', 0x17}));
  EXPECT_EQ(grid.At(80, 1), (Cell{' ', 0x17}));
  // Clearing also sends the cursor home: the X lands in row 1 although the cursor was in row 2,
  // and the old second row no longer counts.
  grid = ReadAnsi(B("abc\r\ndef\x1b[2JX"));
  EXPECT_EQ(grid.At(1, 1).character, 'X');
  EXPECT_EQ(grid.Rows(), 1);
}

// A SAUCE record as the scene's tools write it, with an optional comment block before it.
std::vector<uint8_t> SauceRecord(uint8_t dataType, uint8_t fileType, uint16_t width,
                                 uint32_t fileSize, int comments) {
  std::vector<uint8_t> out;
  if (comments > 0) {
    out = B("COMNT");
    // Five bytes of tag and 64 for each comment line, so two lines make a block of 133 bytes.
    out.resize(5 + 64 * size_t(comments), ' ');
  }
  std::vector<uint8_t> r = B("SAUCE00");
  const std::string title = "Title";
  r.insert(r.end(), title.begin(), title.end());
  // The title is padded along with the text fields after it up to offset 90, where the file size
  // begins.
  r.resize(7 + 35 + 20 + 20 + 8, ' ');
  // Multi-byte numbers are stored low byte first.
  for (int i = 0; i < 4; ++i) r.push_back(uint8_t(fileSize >> (8 * i)));
  r.push_back(dataType);
  r.push_back(fileType);
  r.push_back(uint8_t(width));
  r.push_back(uint8_t(width >> 8));
  // These bytes start at offset 98: 25 is the low byte of the second number, which StripSauce
  // returns as tInfo2, and the comment count lands at offset 104.
  r.insert(r.end(), {25, 0, 0, 0, 0, 0, uint8_t(comments), 0});
  r.resize(128, 0);
  out.insert(out.end(), r.begin(), r.end());
  return out;
}

TEST(StripSauce, SplitsTheRecordCommentsAndEofMarkerOff) {
  // With no comments the record follows the EOF marker directly; with two, the comment block
  // stands between them. Either way only the five bytes of text may remain.
  for (int comments : {0, 2}) {
    std::vector<uint8_t> file = B("hello\x1a");
    const auto record = SauceRecord(1, 1, 80, 5, comments);
    file.insert(file.end(), record.begin(), record.end());
    std::span<const uint8_t> art(file);
    // StripSauce narrows the span it is given, so `art` afterwards covers just the art inside
    // `file`.
    const auto sauce = StripSauce(art);
    ASSERT_TRUE(sauce.has_value());
    EXPECT_EQ(sauce->title, "Title");
    EXPECT_EQ(sauce->tInfo1, 80);
    EXPECT_EQ(sauce->tInfo2, 25);
    EXPECT_EQ(sauce->fileSize, 5u);
    EXPECT_EQ(std::string(art.begin(), art.end()), "hello") << comments << " comment lines";
  }
  std::vector<uint8_t> plain = B("no record here");
  std::span<const uint8_t> art(plain);
  EXPECT_FALSE(StripSauce(art).has_value());
  EXPECT_EQ(art.size(), plain.size());
}

TEST(ReadBin, CharacterAndColourBytesPerCell) {
  // A row is 80 cells of two bytes, 160 in all, so 320 zero bytes are two rows and the last cell
  // starts at 160 + 158.
  std::vector<uint8_t> bin(320, 0);
  bin[0] = 'A';
  bin[1] = 0x1E;
  bin[160 + 158] = 'Z';
  bin[160 + 159] = 0x87;
  const CellGrid grid = ReadBin(bin);
  EXPECT_EQ(grid.Rows(), 2);
  EXPECT_EQ(grid.At(1, 1), (Cell{'A', 0x1E}));
  EXPECT_EQ(grid.At(80, 2), (Cell{'Z', 0x87}));
  // 319 bytes no longer make whole rows.
  bin.pop_back();
  EXPECT_THROW(ReadBin(bin), std::runtime_error);
}

class ArtFile : public testing::Test {
 protected:
  // Files share GoogleTest's temporary directory, and a repeated name replaces the earlier
  // content. If the parent directory does not exist, the stream fails without throwing and the
  // returned path names no file.
  std::filesystem::path Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const auto path = std::filesystem::path(testing::TempDir()) / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
};

TEST_F(ArtFile, BinKeepsALastColourByteOf1AhThroughTheSauceSize) {
  std::vector<uint8_t> file(160, ' ');
  file[159] = 0x1A;  // a cell's colour; the file has no EOF marker of its own before SAUCE
  // The recorded size of 160 covers the whole art, which is how the reader can tell the final 1Ah
  // from an EOF marker. For this data type the file type is half the width, so 40 means 80
  // columns.
  const auto record = SauceRecord(5, 40, 0, 160, 0);
  file.insert(file.end(), record.begin(), record.end());
  const CellGrid grid = ReadArtFile(Write("last.bin", file));
  EXPECT_EQ(grid.At(80, 1), (Cell{' ', 0x1A}));
}

TEST_F(ArtFile, RefusesArtThatIsNot80ColumnsWide) {
  std::vector<uint8_t> ans = B("x\x1a");
  auto record = SauceRecord(1, 1, 132, 1, 0);
  ans.insert(ans.end(), record.begin(), record.end());
  EXPECT_THROW(ReadArtFile(Write("wide.ans", ans)), std::runtime_error);
  // 320 bytes would also pass as two rows of 80 columns, so the refusal has to come from the width
  // in the record.
  std::vector<uint8_t> bin(320, ' ');
  bin.push_back(0x1A);
  record = SauceRecord(5, 80, 0, 320, 0);  // 160 columns
  bin.insert(bin.end(), record.begin(), record.end());
  EXPECT_THROW(ReadArtFile(Write("wide.bin", bin)), std::runtime_error);
  EXPECT_THROW(ReadArtFile(Write("missing/none.ans", {})), std::runtime_error);
}

TEST_F(ArtFile, ManifestEntriesAndTheirErrors) {
  const auto good = Write("good.manifest", B("# comment\n"
                                             "Menu 1663 art/m.ans 1 1 80 24 1 26 1  # tail\n"
                                             "\n"
                                             "Box 114 art/b.ans 13 4 57 6 1 4 13\n"));
  // The comment line, the blank line and the tail after # yield nothing, so two entries remain.
  // After the source come column, row, width and height of the region, then the trailing advances,
  // and the target row before the target column.
  const auto entries = ReadManifest(good);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].name, "Box");
  EXPECT_EQ(entries[1].length, 114u);
  EXPECT_EQ(entries[1].source, "art/b.ans");
  EXPECT_EQ(entries[1].region.column, 13);
  EXPECT_EQ(entries[1].region.height, 6);
  EXPECT_EQ(entries[1].trailingAdvances, 1);
  EXPECT_EQ(entries[1].atRow, 4);
  EXPECT_EQ(entries[1].atColumn, 13);
  // In order: too few fields, a region from column 2 that would reach column 81, a length of zero,
  // a surplus word, and a name used twice.
  for (const char* bad :
       {"Menu 1663 art/m.ans 1 1 80\n", "Menu 1663 art/m.ans 2 1 80 24 1 26 1\n",
        "Menu 0 art/m.ans 1 1 80 24 1 26 1\n", "Menu 1663 art/m.ans 1 1 80 24 1 26 1 extra\n",
        "A 1 a 1 1 1 1 0 1 1\nA 1 a 1 1 1 1 0 1 1\n"}) {
    EXPECT_THROW(ReadManifest(Write("bad.manifest", B(bad))), std::runtime_error) << bad;
  }
}

}  // namespace
}  // namespace tools

namespace tools {
namespace {

// A damaged or hostile file must not make the reader overflow or allocate without bound.
TEST(ReadAnsi, CursorMovesAndParametersAreBounded) {
  std::string art;
  // Unbounded, these moves would ask for about three million rows.
  for (int i = 0; i < 300; ++i) art += "\x1b[9999B\n";
  // Twenty nines do not fit in 64 bits, so the row number has to be capped while it is being
  // parsed; the X then lands on the last row.
  art += "\x1b[99999999999999999999HX";
  const CellGrid grid = ReadAnsi({reinterpret_cast<const uint8_t*>(art.data()), art.size()});
  EXPECT_LE(grid.Rows(), 1000);
  EXPECT_EQ(grid.At(1, grid.Rows()).character, 'X');
}

}  // namespace
}  // namespace tools
