// Cutting a part of a picture and fitting it into a square: the pixels kept, where the fitted
// picture lands in the square, the display's pixel shape, and the area averaging that turns a
// dither pattern into its mean colour.

#include "host/picture/image_fit.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace host::picture {
namespace {

constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu, kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;

Image Make(int width, int height, std::vector<uint32_t> pixels) {
  return Image{width, height, std::move(pixels)};
}

TEST(ImageFit, CropKeepsExactlyThePixelsOfItsRectangle) {
  const Image image = Make(3, 2, {1, 2, 3, 4, 5, 6});
  const Image part = Crop(image, 1, 1, 2, 1);
  EXPECT_EQ(part.width, 2);
  EXPECT_EQ(part.height, 1);
  EXPECT_EQ(part.pixels, (std::vector<uint32_t>{5, 6}));
  EXPECT_EQ(Crop(image, 0, 0, 3, 2).pixels, image.pixels);
  for (auto [x, y, w, h] :
       std::vector<std::array<int, 4>>{{2, 0, 2, 1}, {0, 1, 1, 2}, {-1, 0, 1, 1}, {0, 0, 0, 1}}) {
    EXPECT_THROW(Crop(image, x, y, w, h), std::invalid_argument)
        << x << "," << y << " " << w << "x" << h;
  }
}

// Each row of the fitted square as text: '.' black, 'W' white, 'R' red, 'B' blue, '?' other.
std::vector<std::string> Rows(const Image& image) {
  std::vector<std::string> rows;
  for (int y = 0; y < image.height; ++y) {
    std::string row;
    for (int x = 0; x < image.width; ++x) {
      const uint32_t p = image.At(x, y);
      row += p == kBlack ? '.' : p == kWhite ? 'W' : p == kRed ? 'R' : p == kBlue ? 'B' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(ImageFit, TheLongerSideAsShownFillsTheSquareAndTheRestIsBlackAroundIt) {
  struct Case {
    const char* what;
    Image image;
    int size;
    double aspect;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"wide, square pixels: centred top to bottom",
       Make(2, 1, {kRed, kBlue}),
       4,
       1.0,
       {"....", "RRBB", "RRBB", "...."}},
      {"tall pixels make a square picture tall: centred left to right",
       Make(2, 2, {kRed, kRed, kBlue, kBlue}),
       4,
       2.0,
       {".RR.", ".RR.", ".BB.", ".BB."}},
      {"already the size", Make(2, 2, {kRed, kBlue, kBlue, kRed}), 2, 1.0, {"RB", "BR"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Image fitted = FitSquare(c.image, c.size, c.aspect);
    ASSERT_EQ(fitted.width, c.size);
    ASSERT_EQ(fitted.height, c.size);
    EXPECT_EQ(Rows(fitted), c.rows);
  }
}

TEST(ImageFit, EachPixelIsTheMeanOfTheAreaItCovers) {
  // A one-pixel checkerboard shrunk to one pixel: mid grey, not one of its two colours.
  const Image checker = Make(2, 2, {kWhite, kBlack, kBlack, kWhite});
  EXPECT_EQ(FitSquare(checker, 1, 1.0).pixels, (std::vector<uint32_t>{0xFF808080u}));
  // Three pixels into two: the middle one is shared half and half.
  const Image three = Make(3, 1, {0xFF000000u, 0xFF960000u, 0xFFFF0000u});
  const Image two = FitSquare(three, 2, 1.0);
  EXPECT_EQ(two.At(0, 0), 0xFF320000u);  // (0 x 1 + 150 x 0.5) / 1.5 = 50
  EXPECT_EQ(two.At(1, 0), 0xFFDC0000u);  // (150 x 0.5 + 255 x 1) / 1.5 = 220
  EXPECT_THROW(FitSquare(Image{}, 4, 1.0), std::invalid_argument);
  EXPECT_THROW(FitSquare(checker, 0, 1.0), std::invalid_argument);
  EXPECT_THROW(FitSquare(checker, 4, 0.0), std::invalid_argument);
}

}  // namespace
}  // namespace host::picture
