/*
 * Checks PNG output by a round trip: a computed image is encoded, decoded again by the test
 * support code and compared pixel by pixel. The first test stays in memory, while the other two
 * write into temporary directories and read the files back. Between them they also pin down when
 * writing replaces a file, when it picks a new name and when it throws.
 */
#include <gtest/gtest.h>

#include "host/picture/png_writer.h"
#include "tests/host/picture/test_support.h"
#include "tests/support/temp_directory.h"

namespace {

using host::picture::Image;

Image Gradient(int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Opaque pixels, stored row by row, with red following x, green following y and blue mixing
      // both, so swapped axes or channels change the result. At (3, 2) red is 21, green 26 and
      // blue 1: 0xFF151A01.
      image.pixels.push_back(0xFF000000u | static_cast<uint32_t>(x * 7 % 256) << 16 |
                             static_cast<uint32_t>(y * 13 % 256) << 8 |
                             static_cast<uint32_t>((x ^ y) & 0xFF));
    }
  }
  return image;
}

TEST(PngTest, EncodedFrameDecodesToTheSamePixels) {
  const Image image = Gradient(720, 400);
  struct Case {
    host::picture::PngPacking packing;
    uint8_t filter;
  };
  for (const Case c :
       {Case{host::picture::PngPacking::Fast, 0}, Case{host::picture::PngPacking::Small, 1}}) {
    const Image decoded =
        picture_test::DecodePng(host::picture::EncodePng(image, c.packing), c.filter);
    EXPECT_EQ(decoded.width, 720);
    EXPECT_EQ(decoded.height, 400);
    EXPECT_TRUE(decoded.pixels == image.pixels) << "filter " << int{c.filter};
  }
  Image empty;
  EXPECT_THROW(host::picture::EncodePng(empty), std::runtime_error);
  Image shortOfPixels = Gradient(4, 4);
  // Leaves 15 pixels while width and height still call for 16; the encoder must refuse this rather
  // than read past the end.
  shortOfPixels.pixels.pop_back();
  EXPECT_THROW(host::picture::EncodePng(shortOfPixels), std::runtime_error);
}

TEST(PngTest, WritePngReplacesTheFileAndSaysWhenItCannot) {
  const test_support::TempDirectory dir("write");
  const Image image = Gradient(9, 16);
  host::picture::WritePng(dir / "a.png", Gradient(3, 3));
  // Writes over the 3x3 image just saved under the same name; reading back the 9x16 pixels shows
  // that the later call won.
  host::picture::WritePng(dir / "a.png", image, host::picture::PngPacking::Small);
  EXPECT_TRUE(picture_test::DecodePng(picture_test::ReadFile(dir / "a.png"), 1).pixels ==
              image.pixels);
  EXPECT_THROW(host::picture::WritePng(dir / "missing" / "a.png", image), std::runtime_error);
}

TEST(PngTest, ScreenshotsTakeTheNextFreeNameAndNeverReplaceAFile) {
  const test_support::TempDirectory dir("shots");
  const Image first = Gradient(9, 16);
  const Image second = Gradient(18, 16);
  EXPECT_EQ(host::picture::SaveScreenshot(first, dir), dir / "quorvelin-0001.png");
  // A file the user made in between keeps its contents.
  {
    std::FILE* f = std::fopen((dir / "quorvelin-0002.png").c_str(), "w");
    ASSERT_NE(f, nullptr);
    // Writes four bytes with no terminating NUL, which is what the comparison below expects to
    // find untouched.
    std::fputs("mine", f);
    std::fclose(f);
  }
  // Number 2 is taken by the planted file, so the second screenshot has to skip to 3.
  EXPECT_EQ(host::picture::SaveScreenshot(second, dir), dir / "quorvelin-0003.png");
  EXPECT_EQ(picture_test::ReadFile(dir / "quorvelin-0002.png"),
            (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
  EXPECT_EQ(picture_test::DecodePng(picture_test::ReadFile(dir / "quorvelin-0001.png")).pixels,
            first.pixels);
  EXPECT_EQ(picture_test::DecodePng(picture_test::ReadFile(dir / "quorvelin-0003.png")).pixels,
            second.pixels);
  EXPECT_THROW(host::picture::SaveScreenshot(first, dir / "missing"), std::runtime_error);
}

}  // namespace
