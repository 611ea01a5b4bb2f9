// Text memory drawn without a machine, as the preview tool draws the embedded screens: the mode-3
// colours and blink, nine-dot cells, pages longer than one screen, and the pictures in docs/.

#include "host/picture/text_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/screens.h"
#include "host/picture/font.h"
#include "pc/vga/text_colours.h"
#include "screen/uncrunch.h"
#include "tests/host/picture/test_support.h"

namespace host::picture {
namespace {

constexpr uint32_t kBlack = 0xFF000000u, kBlue = 0xFF0000AAu, kBrown = 0xFFAA5500u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// A font whose every scan line is 81h: the first and eighth dots of each cell.
const VgaTextRenderer& EdgeDots() {
  static const VgaTextRenderer renderer = [] {
    std::vector<uint8_t> f = {0x36, 0x04, 0x00, 16};
    for (int i = 0; i < 256; ++i) f.insert(f.end(), 16, uint8_t(0x81));
    return VgaTextRenderer(VgaFont::FromPsf(f));
  }();
  return renderer;
}

Image Draw(std::vector<uint8_t> cells, const TextPageOptions& options = {}) {
  cells.resize(160, 0);
  return DrawTextPage(cells, 1, EdgeDots(), options);
}

TEST(TextPage, NinthDotRepeatsTheEighthOnlyForLineDrawingCharacters) {
  // Cells: C4h (line drawing) and B2h (shade), both white on blue.
  const Image image = Draw({0xC4, 0x1F, 0xB2, 0x1F});
  ASSERT_EQ(image.width, 720);
  ASSERT_EQ(image.height, 16);
  EXPECT_EQ(image.At(7, 5), kWhite);
  EXPECT_EQ(image.At(8, 5), kWhite) << "C4h: ninth dot copies the eighth";
  EXPECT_EQ(image.At(9 + 7, 5), kWhite);
  EXPECT_EQ(image.At(9 + 8, 5), kBlue) << "B2h: ninth dot is background";
  EXPECT_EQ(image.At(9 + 1, 5), kBlue);
}

TEST(TextPage, EightDotCellsBlinkPhaseAndPalette) {
  EXPECT_EQ(Draw({0xC4, 0x1F}, {.nineDots = false}).width, 640);
  // Blinking brown-on-black 'A': shown in one phase, background in the other; bit 7 is not part
  // of the background colour.
  const Image shown = Draw({'A', 0x86});
  const Image hidden = Draw({'A', 0x86}, {.blinkVisible = false});
  EXPECT_EQ(shown.At(0, 0), kBrown);
  EXPECT_EQ(hidden.At(0, 0), kBlack);
  EXPECT_EQ(shown.At(1, 0), kBlack);
}

// A page is drawn a screenful at a time: rows beyond the 25th, and a last screen that is only
// partly filled, must land where they belong.
TEST(TextPage, PagesLongerThanAScreenKeepEveryRow) {
  constexpr int kRows = 57;
  std::vector<uint8_t> text(kRows * 160, 0);
  for (size_t row = 0; row < kRows; ++row) {
    text[row * 160] = 0xDB;                                // full block in column 1 ...
    text[row * 160 + 1] = static_cast<uint8_t>(row % 16);  // ... in the row's own colour
  }
  const Image page = DrawTextPage(text, kRows, EdgeDots());
  ASSERT_EQ(page.height, kRows * 16);
  for (int row = 0; row < kRows; ++row) {
    const pc::Rgb want = pc::vga::DefaultTextColour(row % 16);
    EXPECT_EQ(page.At(0, row * 16 + 15), PackRgb(want)) << "row " << row;
  }
  EXPECT_THROW(DrawTextPage(text, kRows + 1, EdgeDots()), std::runtime_error);
}

TEST(TextPage, ScaleRepeatsEveryPixel) {
  Image image;
  image.width = 2;
  image.height = 1;
  image.pixels = {1, 2};
  const Image big = Scale(image, 3);
  ASSERT_EQ(big.width, 6);
  ASSERT_EQ(big.height, 3);
  EXPECT_EQ(big.pixels,
            (std::vector<uint32_t>{1, 1, 1, 2, 2, 2, 1, 1, 1, 2, 2, 2, 1, 1, 1, 2, 2, 2}));
}

// The pictures in docs/ are the preview's drawings of the embedded screens
// (tools/preview/docs_previews.sh): drawn again here, they must match pixel for pixel.
TEST(TextPage, DocsPicturesMatchTheEmbeddedScreens) {
  if (!std::filesystem::exists(VgaFont::DefaultPath())) GTEST_SKIP() << "console-data missing";
  const VgaTextRenderer renderer(picture_test::DefaultFont());
  auto screen = [](std::string_view name) {
    for (const auto& r : assets::ScreenResources()) {
      if (r.name == name) return r.bytes;
    }
    ADD_FAILURE() << "no screen " << name;
    return screen::CrunchedScreen{};
  };
  auto offset = [](int row, int column) { return size_t(row - 1) * 160 + size_t(column - 1) * 2; };
  struct Case {
    const char* file;
    std::vector<uint8_t> text;
  };
  std::vector<uint8_t> menu(25 * 160, 0), form(25 * 160, 0);
  screen::UncrunchInto(menu, 0, screen("MainMenuScreen"));
  // The program writes the highlighted first menu label (row 23) in light cyan on red.
  for (int column = 1; column <= 13; ++column) menu[offset(23, column) + 1] = 0x4B;
  screen::UncrunchInto(form, 0, screen("ReviewerFormScreen"));
  screen::UncrunchInto(form, offset(25, 19), screen("SoundHintScreen"));
  for (const Case& c : {Case{"main-menu.png", menu}, Case{"reviewer-form.png", form}}) {
    const auto file = std::filesystem::path(QUORVELIN_SOURCE_DIR) / "docs" / c.file;
    const Image want = picture_test::DecodePng(picture_test::ReadFile(file), 1);
    const Image drawn = DrawTextPage(c.text, 25, renderer);
    EXPECT_EQ(drawn.width, want.width) << c.file;
    EXPECT_EQ(drawn.height, want.height) << c.file;
    EXPECT_TRUE(drawn.pixels == want.pixels) << c.file << " differs from its screen";
  }
}

}  // namespace
}  // namespace host::picture
