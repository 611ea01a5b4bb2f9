#include "host/picture/font.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>

#include "tests/host/picture/test_support.h"
#include "tests/support/temp_directory.h"

namespace {

using host::picture::FontError;
using host::picture::VgaFont;

TEST(VgaFontTest, ConsoleDataFontCoversCodePage437) {
  const VgaFont& font = picture_test::DefaultFont();
  EXPECT_EQ(font.Height(), 16);
  EXPECT_TRUE(font.Unmapped().empty());
  for (int line = 0; line < 16; ++line) {
    EXPECT_EQ(font.Row(0xDB, line), 0xFF) << "full block, line " << line;
    EXPECT_EQ(font.Row(0x20, line), 0) << "space, line " << line;
    EXPECT_EQ(font.Row(0x00, line), 0) << "NUL shows blank, line " << line;
    // Lower and upper half blocks fill the cell between them, the upper one from the top.
    EXPECT_EQ(font.Row(0xDC, line) ^ font.Row(0xDF, line), 0xFF) << "half blocks, line " << line;
    EXPECT_EQ(font.Row(0xDF, line),
              line == 0 || font.Row(0xDF, line - 1) ? font.Row(0xDF, line) : 0)
        << "upper half, line " << line;
    // The left and right half blocks: four dots each.
    EXPECT_EQ(font.Row(0xDD, line), 0xF0) << "left half, line " << line;
    EXPECT_EQ(font.Row(0xDE, line), 0x0F) << "right half, line " << line;
  }
  EXPECT_EQ(font.Row(0xDF, 0), 0xFF);
  EXPECT_EQ(font.Row(0xDC, 15), 0xFF);
  EXPECT_EQ(font.Row(0xDB, 16), 0) << "lines below the font are blank";
  // Single horizontal line: one full row; the double one two.
  int singleRows = 0, doubleRows = 0;
  for (int line = 0; line < 16; ++line) {
    singleRows += font.Row(0xC4, line) == 0xFF;
    doubleRows += font.Row(0xCD, line) == 0xFF;
  }
  EXPECT_EQ(singleRows, 1);
  EXPECT_EQ(doubleRows, 2);
}

// A PSF1 font of 256 glyphs whose glyph g has every line = g, with a Unicode table.
std::vector<uint8_t> Psf1(const std::vector<std::vector<uint16_t>>& table) {
  std::vector<uint8_t> f = {0x36, 0x04, 0x02, 16};
  for (int g = 0; g < 256; ++g) f.insert(f.end(), 16, static_cast<uint8_t>(g));
  for (int g = 0; g < 256; ++g) {
    if (g < static_cast<int>(table.size())) {
      for (uint16_t v : table[static_cast<size_t>(g)]) {
        f.push_back(static_cast<uint8_t>(v));
        f.push_back(static_cast<uint8_t>(v >> 8));
      }
    }
    f.push_back(0xFF);
    f.push_back(0xFF);
  }
  return f;
}

TEST(VgaFontTest, UnicodeTablePutsGlyphsInCodePage437Order) {
  // Glyph 1 is the full block, glyph 2 'A', glyph 3 the light shade and, after a sequence marker
  // (a combining form, to be ignored), 'B'.
  const auto font = VgaFont::FromPsf(Psf1({{}, {0x2588}, {'A'}, {0x2591, 0xFFFE, 'B'}}));
  EXPECT_EQ(font.Row(0xDB, 0), 1);
  EXPECT_EQ(font.Row('A', 5), 2);
  EXPECT_EQ(font.Row(0xB0, 15), 3);
  // 'B' only appears inside a sequence: not named, so its own index is used.
  EXPECT_EQ(font.Row('B', 0), 'B');
  const auto& unmapped = font.Unmapped();
  EXPECT_NE(std::find(unmapped.begin(), unmapped.end(), 'B'), unmapped.end());
  EXPECT_EQ(std::find(unmapped.begin(), unmapped.end(), 'A'), unmapped.end());
}

TEST(VgaFontTest, PrefersTheGlyphAtTheCharactersOwnIndex) {
  // Both glyph 0x41 and glyph 7 name 'A'; a CP437-ordered font keeps 0x41.
  std::vector<std::vector<uint16_t>> table(256);
  table[7] = {'A'};
  table[0x41] = {'A'};
  const auto font = VgaFont::FromPsf(Psf1(table));
  EXPECT_EQ(font.Row('A', 0), 0x41);
}

TEST(VgaFontTest, ReadsPsf2WithUtf8Table) {
  std::vector<uint8_t> f = {0x72, 0xB5, 0x4A, 0x86};
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put32(0);   // version
  put32(32);  // header size
  put32(1);   // flags: Unicode table
  put32(2);   // glyphs
  put32(14);  // bytes per glyph
  put32(14);  // height
  put32(8);   // width
  for (int g = 0; g < 2; ++g) f.insert(f.end(), 14, static_cast<uint8_t>(0x10 + g));
  // Glyph 0: a stray continuation byte (skipped), then U+2593 (dark shade, E2 96 93); glyph 1:
  // 'x' and the sequence "e" + U+0301.
  f.insert(f.end(), {0x80, 0xE2, 0x96, 0x93, 0xFF, 'x', 0xFE, 'e', 0xCC, 0x81, 0xFF});
  const auto font = VgaFont::FromPsf(f);
  EXPECT_EQ(font.Height(), 14);
  EXPECT_EQ(font.Row(0xB2, 13), 0x10);
  EXPECT_EQ(font.Row('x', 0), 0x11);
  EXPECT_EQ(font.Row('x', 14), 0) << "beyond the font's height";
  EXPECT_EQ(font.Row('e', 0), 0) << "only named in a sequence, and the font has no glyph 0x65";
}

TEST(VgaFontTest, RejectsWhatItCannotShow) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> wide = {0x72, 0xB5, 0x4A, 0x86};
  for (uint32_t v : {0u, 32u, 0u, 1u, 32u, 16u, 16u}) {
    for (int i = 0; i < 4; ++i) wide.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  wide.resize(64, 0);
  std::vector<uint8_t> truncated = Psf1({});
  truncated.resize(4 + 100);
  const Case cases[] = {
      {"not a font", {'h', 'e', 'l', 'l', 'o'}},
      {"16 dots wide", wide},
      {"truncated glyphs", truncated},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(VgaFont::FromPsf(c.bytes), FontError) << c.name;
  }
}

TEST(VgaFontTest, LoadsGzipAndPlainFilesAlike) {
  const test_support::TempDirectory dir("fonts");
  const auto psf = Psf1({{}, {0x2588}});
  {
    std::ofstream(dir / "plain.psf", std::ios::binary)
        .write(reinterpret_cast<const char*>(psf.data()), static_cast<std::streamsize>(psf.size()));
    gzFile gz = gzopen((dir / "packed.psf.gz").c_str(), "wb");
    ASSERT_NE(gz, nullptr);
    gzwrite(gz, psf.data(), static_cast<unsigned>(psf.size()));
    gzclose(gz);
  }
  const auto plain = VgaFont::Load(dir / "plain.psf");
  const auto packed = VgaFont::Load(dir / "packed.psf.gz");
  for (int c = 0; c < 256; ++c) {
    ASSERT_EQ(plain.Row(static_cast<uint8_t>(c), 3), packed.Row(static_cast<uint8_t>(c), 3)) << c;
  }
  EXPECT_EQ(plain.Row(0xDB, 0), 1);
}

TEST(VgaFontTest, MissingFontNamesThePackage) {
  const auto missing = test_support::TempDirectory("none") / "default8x16.psf.gz";
  try {
    VgaFont::Load(missing);
    FAIL() << "no error for a missing font";
  } catch (const FontError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find(missing.string()), std::string::npos) << message;
    EXPECT_NE(message.find("console-data"), std::string::npos) << message;
  }
}

}  // namespace
