/*
 * Checks that PNG encoding loses no pixel and that saved screenshots never overwrite a file. A
 * generated image goes through the encoder and the test decoder and is compared whole, then
 * screenshots are saved around a file that already holds the next number.
 */
#include <gtest/gtest.h>

#include "host/picture/png_writer.h"
#include "tests/picture/test_support.h"

namespace {

using host::picture::Image;

// Pixels are stored row by row as opaque ARGB, with each colour channel following its own formula
// so that swapped channels or axes show up. Pixel (3, 2) has red 21, green 26 and blue 1:
// 0xFF151A01.
Image Gradient(int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.pixels.push_back(0xFF000000u | static_cast<uint32_t>(x * 7 % 256) << 16 |
                             static_cast<uint32_t>(y * 13 % 256) << 8 |
                             static_cast<uint32_t>((x ^ y) & 0xFF));
    }
  }
  return image;
}

TEST(PngTest, EncodedFrameDecodesToTheSamePixels) {
  const Image image = Gradient(720, 400);
  const Image decoded = picture_test::DecodePng(host::picture::EncodePng(image));
  EXPECT_EQ(decoded.width, 720);
  EXPECT_EQ(decoded.height, 400);
  EXPECT_EQ(decoded.pixels, image.pixels);
}

TEST(PngTest, ScreenshotsTakeTheNextFreeNameAndNeverReplaceAFile) {
  const auto dir = picture_test::FreshDirectory("shots");
  // The two images differ in width, so a mixed-up file cannot pass the comparisons below.
  const Image first = Gradient(9, 16);
  const Image second = Gradient(18, 16);
  EXPECT_EQ(host::picture::SaveScreenshot(first, dir), dir / "quorvelin-0001.png");
  // A file the user made in between keeps its contents.
  {
    std::FILE* f = std::fopen((dir / "quorvelin-0002.png").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("mine", f);
    std::fclose(f);
  }
  EXPECT_EQ(host::picture::SaveScreenshot(second, dir), dir / "quorvelin-0003.png");
  EXPECT_EQ(picture_test::ReadFile(dir / "quorvelin-0002.png"),
            (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
  EXPECT_EQ(picture_test::DecodePng(picture_test::ReadFile(dir / "quorvelin-0001.png")).pixels,
            first.pixels);
  EXPECT_EQ(picture_test::DecodePng(picture_test::ReadFile(dir / "quorvelin-0003.png")).pixels,
            second.pixels);
  // A missing directory is reported by an exception.
  EXPECT_THROW(host::picture::SaveScreenshot(first, dir / "missing"), std::runtime_error);
}

}  // namespace
