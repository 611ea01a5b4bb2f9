// The preview's pieces: the PSF font reader, the VGA text-mode drawing (nine-dot cells, blink,
// palette) and the PNG encoder, checked by inflating its output again.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/preview/png_writer.h"
#include "tools/preview/psf_font.h"
#include "tools/preview/text_picture.h"

namespace tools {
namespace {

// A PSF1 font of 256 glyphs where glyph i has every scan line equal to i, and a Unicode table
// that gives each glyph the code point `unicodeOf(i)`.
std::vector<uint8_t> Psf1(uint16_t (*unicodeOf)(int)) {
  std::vector<uint8_t> f = {0x36, 0x04, 0x02, 16};
  for (int i = 0; i < 256; ++i) f.insert(f.end(), 16, uint8_t(i));
  for (int i = 0; i < 256; ++i) {
    const uint16_t u = unicodeOf(i);
    f.insert(f.end(), {uint8_t(u), uint8_t(u >> 8), 0xFF, 0xFF});
  }
  return f;
}

TEST(PsfFont, GlyphsAreTakenByTheirUnicodeValueIntoCp437Order) {
  // The font holds the CP437 repertoire in reverse order.
  const PsfFont font = PsfFont::Parse(Psf1([](int i) {
    return static_cast<uint16_t>(pc::Cp437ToUnicode(static_cast<uint8_t>(255 - i)));
  }));
  EXPECT_EQ(font.Row(0xB0, 3), 255 - 0xB0);  // ░
  EXPECT_EQ(font.Row('A', 0), 255 - 'A');
}

TEST(PsfFont, RefusesAFontWithoutEveryCp437Glyph) {
  EXPECT_THROW(PsfFont::Parse(Psf1([](int i) { return uint16_t(0x4E00 + i); })),
               std::runtime_error);
  std::vector<uint8_t> tall = Psf1(
      [](int i) { return static_cast<uint16_t>(pc::Cp437ToUnicode(static_cast<uint8_t>(i))); });
  tall[3] = 14;
  EXPECT_THROW(PsfFont::Parse(tall), std::runtime_error);
  EXPECT_THROW(PsfFont::Parse(std::vector<uint8_t>{1, 2, 3}), std::runtime_error);
}

TEST(PsfFont, ConsoleDataFontHasTheVgaShapes) {
  if (!std::filesystem::exists(kDefaultFont)) GTEST_SKIP() << kDefaultFont << " not installed";
  const PsfFont font = PsfFont::Load(kDefaultFont);
  for (int line = 0; line < 16; ++line) EXPECT_EQ(font.Row(0xDB, line), 0xFF);  // █
  // The VGA's half blocks split the cell at scan line 7: ▀ has seven lines, ▄ nine.
  for (int line = 0; line < 16; ++line) {
    EXPECT_EQ(font.Row(0xDF, line), line < 7 ? 0xFF : 0x00) << "▀ line " << line;
    EXPECT_EQ(font.Row(0xDC, line), line < 7 ? 0x00 : 0xFF) << "▄ line " << line;
  }
  for (int line = 0; line < 16; ++line) EXPECT_EQ(font.Row(' ', line), 0x00);
}

// Draws one row of cells with a font whose every scan line is 81h: the first and eighth dots.
RgbImage Draw(std::vector<uint8_t> cells, const TextPictureOptions& options) {
  cells.resize(160, 0);
  std::vector<uint8_t> f = {0x36, 0x04, 0x00, 16};
  for (int i = 0; i < 256; ++i) f.insert(f.end(), 16, uint8_t(0x81));
  return DrawTextPicture(cells, 1, PsfFont::Parse(f), options);
}

const uint8_t* Pixel(const RgbImage& image, int x, int y) {
  return image.pixels.data() + (size_t(y) * image.width + x) * 3;
}

TEST(TextPicture, NinthDotRepeatsTheEighthOnlyForLineDrawingCharacters) {
  // Cells: 0xC4 (line drawing, white on blue), 0xB2 (shade, white on blue).
  const RgbImage image = Draw({0xC4, 0x1F, 0xB2, 0x1F}, {});
  ASSERT_EQ(image.width, 720);
  ASSERT_EQ(image.height, 16);
  const uint8_t white[3] = {0xFF, 0xFF, 0xFF}, blue[3] = {0x00, 0x00, 0xAA};
  EXPECT_EQ(std::memcmp(Pixel(image, 7, 5), white, 3), 0);
  EXPECT_EQ(std::memcmp(Pixel(image, 8, 5), white, 3), 0) << "C4h: ninth dot copies the eighth";
  EXPECT_EQ(std::memcmp(Pixel(image, 9 + 7, 5), white, 3), 0);
  EXPECT_EQ(std::memcmp(Pixel(image, 9 + 8, 5), blue, 3), 0) << "B2h: ninth dot is background";
  EXPECT_EQ(std::memcmp(Pixel(image, 9 + 1, 5), blue, 3), 0);
}

TEST(TextPicture, EightDotCellsBlinkPhaseAndPalette) {
  const RgbImage narrow = Draw({0xC4, 0x1F}, {.nineDots = false});
  EXPECT_EQ(narrow.width, 640);
  // Blinking brown-on-black 'A': shown in one phase, background in the other; bit 7 is not part
  // of the background colour.
  const RgbImage shown = Draw({'A', 0x86}, {});
  const RgbImage hidden = Draw({'A', 0x86}, {.blinkVisible = false});
  const uint8_t brown[3] = {0xAA, 0x55, 0x00}, black[3] = {0, 0, 0};
  EXPECT_EQ(std::memcmp(Pixel(shown, 0, 0), brown, 3), 0);
  EXPECT_EQ(std::memcmp(Pixel(hidden, 0, 0), black, 3), 0);
  EXPECT_EQ(std::memcmp(Pixel(shown, 1, 0), black, 3), 0);
}

uint32_t Big32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

TEST(Png, ChunksCarryValidCrcsAndThePixelsInflateBack) {
  RgbImage image;
  image.width = 5;
  image.height = 3;
  for (int i = 0; i < 45; ++i) image.pixels.push_back(uint8_t(i * 37 + 11));
  const std::vector<uint8_t> png = EncodePng(image);
  ASSERT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
  std::vector<uint8_t> idat;
  std::vector<std::string> types;
  for (size_t at = 8; at < png.size();) {
    const uint32_t length = Big32(png, at);
    const std::string type(png.begin() + long(at) + 4, png.begin() + long(at) + 8);
    types.push_back(type);
    const uLong crc = crc32(0, png.data() + at + 4, 4 + length);
    EXPECT_EQ(Big32(png, at + 8 + length), crc) << type;
    if (type == "IHDR") {
      EXPECT_EQ(Big32(png, at + 8), 5u);
      EXPECT_EQ(Big32(png, at + 12), 3u);
      EXPECT_EQ(png[at + 16], 8);  // bit depth
      EXPECT_EQ(png[at + 17], 2);  // RGB
    }
    if (type == "IDAT")
      idat.insert(idat.end(), png.begin() + long(at) + 8, png.begin() + long(at + 8 + length));
    at += 12 + length;
  }
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  std::vector<uint8_t> raw(3 * (1 + 15));
  uLongf rawSize = raw.size();
  ASSERT_EQ(uncompress(raw.data(), &rawSize, idat.data(), uLong(idat.size())), Z_OK);
  ASSERT_EQ(rawSize, raw.size());
  // Undo each line's filter (only None and Sub are used by an encoder of flat art).
  for (int y = 0; y < 3; ++y) {
    const uint8_t* line = raw.data() + y * 16;
    ASSERT_TRUE(line[0] == 0 || line[0] == 1);
    std::vector<uint8_t> out(15);
    for (int x = 0; x < 15; ++x) {
      out[size_t(x)] = uint8_t(line[1 + x] + (line[0] == 1 && x >= 3 ? out[size_t(x) - 3] : 0));
    }
    EXPECT_EQ(
        std::vector<uint8_t>(image.pixels.begin() + y * 15, image.pixels.begin() + y * 15 + 15),
        out)
        << "line " << y;
  }
}

}  // namespace
}  // namespace tools
