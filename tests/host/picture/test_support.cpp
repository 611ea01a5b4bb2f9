/*
 * Gives tests a shared font and turns PNG bytes back into pixels they can compare. The decoder
 * walks the chunks once, collecting the size and the compressed data, then inflates that data and
 * undoes the row filter. Format errors are recorded as test failures, not thrown, so a caller may
 * get back an image without pixels.
 */
#include "tests/host/picture/test_support.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace picture_test {

const host::picture::VgaFont& DefaultFont() {
  // Loaded on the first call; if loading throws, the next call tries again.
  static const host::picture::VgaFont font =
      host::picture::VgaFont::Load(host::picture::VgaFont::DefaultPath());
  return font;
}

namespace {
// Big-endian read; the caller must keep at + 3 inside the vector.
uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}
}  // namespace

host::picture::Image DecodePng(const std::vector<uint8_t>& png, uint8_t filter) {
  host::picture::Image image;
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < 8 || std::memcmp(png.data(), kSignature, 8) != 0) {
    ADD_FAILURE() << "no PNG signature";
    return image;
  }
  std::vector<uint8_t> packed;
  bool sawEnd = false;
  // Length, type and CRC take 12 bytes around the data, so 13 data bytes move `at` from 8 to 33.
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = Be32(png, at);
    const std::string type(png.begin() + static_cast<long>(at + 4),
                           png.begin() + static_cast<long>(at + 8));
    if (at + 12 + length > png.size()) {
      ADD_FAILURE() << "chunk " << type << " runs past the end";
      return image;
    }
    // The CRC covers type and data but not the length field.
    const uint32_t crc = Be32(png, at + 8 + length);
    EXPECT_EQ(crc, crc32(0, png.data() + at + 4, 4 + length)) << "CRC of " << type;
    const auto data = png.begin() + static_cast<long>(at + 8);
    if (type == "IHDR") {
      image.width = static_cast<int>(Be32(png, at + 8));
      image.height = static_cast<int>(Be32(png, at + 12));
      EXPECT_EQ(data[8], 8) << "bit depth";
      EXPECT_EQ(data[9], 2) << "colour type RGB";
      EXPECT_EQ(data[12], 0) << "no interlace";
    } else if (type == "IDAT") {
      // Several IDAT chunks form one zlib stream, so they are joined before inflating.
      packed.insert(packed.end(), data, data + length);
    } else if (type == "IEND") {
      sawEnd = true;
    }
    at += 12 + length;
  }
  EXPECT_TRUE(sawEnd);
  const size_t rowBytes = 1 + 3 * static_cast<size_t>(image.width);
  std::vector<uint8_t> raw(rowBytes * static_cast<size_t>(image.height));
  // Capacity going in, bytes written coming out; a short stream can still return Z_OK.
  uLongf rawSize = raw.size();
  if (uncompress(raw.data(), &rawSize, packed.data(), packed.size()) != Z_OK ||
      rawSize != raw.size()) {
    ADD_FAILURE() << "image data does not inflate to " << raw.size() << " bytes";
    return image;
  }
  image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* row = raw.data() + static_cast<size_t>(y) * rowBytes;
    EXPECT_EQ(row[0], filter) << "filter of row " << y;
    uint8_t left[3] = {0, 0, 0};  // Sub: each byte is stored less the one a pixel to the left
    for (int x = 0; x < image.width; ++x) {
      uint8_t p[3];
      for (int k = 0; k < 3; ++k) {
        // The sum wraps at 256: stored 0x10 with 0xF8 to its left gives 0x08.
        p[k] = static_cast<uint8_t>(row[static_cast<size_t>(1 + 3 * x + k)] +
                                    (row[0] == 1 ? left[k] : 0));
        left[k] = p[k];
      }
      image.pixels[static_cast<size_t>(y * image.width + x)] =
          0xFF000000u | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
  }
  return image;
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  // An unopenable file yields an empty vector, which DecodePng reports as a missing signature.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace picture_test
