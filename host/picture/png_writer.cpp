/*
 * Encodes a picture as a PNG in memory and writes it to disk. EncodePng turns the pixels into
 * filtered rows, compresses them in one go and wraps the result in three chunks. WritePng and
 * SaveScreenshot both encode before they touch the file system, so an image that cannot be encoded
 * neither creates nor empties a file.
 */
#include "host/picture/png_writer.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

namespace host::picture {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kColourTypeRgb = 2;
constexpr uint8_t kFilterNone = 0;
constexpr uint8_t kFilterSub = 1;
constexpr int kMaxScreenshots = 10000;

// PNG stores its integers highest byte first: 720 becomes 00 00 02 D0.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// The length field counts the data alone, without type or CRC. The start of the type is kept as an
// index, since the inserts may move the vector's storage.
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

std::vector<uint8_t> EncodePng(const Image& image, PngPacking packing) {
  // The loops below read width * height pixels, so the count must match before any are read.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
    throw std::runtime_error("image has no pixels or the wrong number of them");
  }
  std::vector<uint8_t> header;
  Put32(header, static_cast<uint32_t>(image.width));
  Put32(header, static_cast<uint32_t>(image.height));
  header.insert(header.end(), {8, kColourTypeRgb, 0, 0, 0});  // depth, colour, methods, interlace

  // Each row: its filter byte, then R, G, B per pixel (with Sub, less the pixel to the left).
  const bool sub = packing == PngPacking::Small;
  std::vector<uint8_t> raw;
  // One filter byte and three colour bytes a pixel: 720x400 takes 400 * (1 + 2160) = 864400 bytes.
  raw.reserve(static_cast<size_t>(image.height) * (1 + 3 * static_cast<size_t>(image.width)));
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(sub ? kFilterSub : kFilterNone);
    // Reset for each row, because the first pixel of a row has no left neighbour and counts it as
    // zero.
    uint32_t left = 0;
    for (int x = 0; x < image.width; ++x) {
      const uint32_t p = image.At(x, y);
      const uint32_t q = sub ? left : 0;
      // Differences wrap modulo 256, as the Sub filter requires: 0x08 after 0x10 is stored as
      // 0xF8, and the reader's addition brings 0x08 back. The cast drops the bits of the channels
      // above.
      raw.push_back(static_cast<uint8_t>((p >> 16) - (q >> 16)));
      raw.push_back(static_cast<uint8_t>((p >> 8) - (q >> 8)));
      raw.push_back(static_cast<uint8_t>(p - q));
      left = p;
    }
  }
  // The worst-case size, so the output always fits. compress2 replaces it with the size actually
  // used, to which the buffer is then cut.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()),
                sub ? Z_BEST_COMPRESSION : Z_BEST_SPEED) != Z_OK) {
    throw std::runtime_error("PNG compression failed");
  }
  packed.resize(packedSize);

  std::vector<uint8_t> out(kSignature, kSignature + 8);
  Chunk(out, "IHDR", header);
  Chunk(out, "IDAT", packed);
  Chunk(out, "IEND", {});
  return out;
}

void WritePng(const std::filesystem::path& path, const Image& image, PngPacking packing) {
  const std::vector<uint8_t> png = EncodePng(image, packing);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // A failed open is not tested separately: it leaves the stream in a failed state, which shows
  // here together with write errors. The flush brings out errors in data still buffered.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::filesystem::path SaveScreenshot(const Image& image, const std::filesystem::path& directory) {
  const std::vector<uint8_t> png = EncodePng(image);
  // Tries 0001 to 9999 in order, so a gap left by a deleted screenshot is filled first.
  for (int n = 1; n < kMaxScreenshots; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "quorvelin-%04d.png", n);
    const std::filesystem::path path = directory / name;
    // "x": fails when the file exists, so a screenshot never replaces one.
    std::FILE* f = std::fopen(path.c_str(), "wbx");
    if (!f) {
      // Only a name already taken leads to the next number; any other error would most likely
      // repeat for each name.
      if (errno == EEXIST) continue;
      throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
    }
    const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // fclose comes first in the condition so that the file is closed even after a short write. It
    // can itself fail, when the last buffered bytes do not reach the disk.
    if (std::fclose(f) != 0 || !written) {
      throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
    }
    return path;
  }
  throw std::runtime_error("no free screenshot name left in " + directory.string());
}

}  // namespace host::picture
