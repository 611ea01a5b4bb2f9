/*
 * Turns an RGB pixel buffer into a complete PNG in memory and can store it on disk. EncodePng
 * checks the image, filters every scan line into one buffer, compresses that buffer in a single
 * zlib call and wraps the result in chunks. WritePng encodes before it opens the file, so an image
 * that is refused leaves an existing file untouched.
 */
#include "tools/preview/png_writer.h"

#include <zlib.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace tools {
namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// The length field counts the data alone, without type or CRC, so an empty IEND still takes 12
// bytes with a length of 0.
void Chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  // The CRC covers the type and the data.
  const uLong crc = crc32(0, out.data() + typeAt, static_cast<uInt>(4 + data.size()));
  Put32(out, static_cast<uint32_t>(crc));
}

}  // namespace

std::vector<uint8_t> EncodePng(const RgbImage& image) {
  // The pixel loop below relies on this check for its bounds, as it reads width * 3 bytes for each
  // line.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height * 3) {
    throw std::runtime_error("image has no pixels or the wrong number of them");
  }
  // Each scan line is preceded by its filter type; "Sub" (1) suits text art's flat runs.
  const size_t stride = static_cast<size_t>(image.width) * 3;
  std::vector<uint8_t> raw;
  raw.reserve((stride + 1) * image.height);
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* line = image.pixels.data() + y * stride;
    raw.push_back(1);
    for (size_t x = 0; x < stride; ++x) {
      // The difference is to the same channel one pixel to the left and wraps modulo 256: 0x00
      // after 0xAA is stored as 0x56. The first pixel has no left neighbour and is stored
      // unchanged.
      raw.push_back(static_cast<uint8_t>(line[x] - (x >= 3 ? line[x - 3] : 0)));
    }
  }
  // packedSize goes in as the worst-case capacity and comes back as the length really used, hence
  // the resize after the call.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) !=
      Z_OK) {
    throw std::runtime_error("zlib failed to compress the image");
  }
  packed.resize(packedSize);

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  Put32(header, static_cast<uint32_t>(image.width));
  Put32(header, static_cast<uint32_t>(image.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive filters, no
                                                 // interlace
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", {});
  return png;
}

void WritePng(const std::filesystem::path& path, const RgbImage& image) {
  const std::vector<uint8_t> png = EncodePng(image);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // A failed open or write leaves the stream in a failed state, so this one test after flushing
  // catches both.
  if (!out.flush()) throw std::runtime_error(path.string() + ": cannot write");
}

}  // namespace tools
