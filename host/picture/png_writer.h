#pragma once
// PNG encoding of a picture (8-bit RGB, no interlace, one zlib stream): screenshots and pictures
// of screens.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "host/picture/text_renderer.h"

namespace host::picture {

enum class PngPacking {
  Fast,   // unfiltered rows, zlib's fastest level: a screenshot taken while the program runs
  Small,  // "Sub" filtered rows (they suit text art's flat runs), zlib's best level: files kept
};

// Throws std::runtime_error for an image without pixels or with the wrong number of them.
std::vector<uint8_t> EncodePng(const Image& image, PngPacking packing = PngPacking::Fast);

// Writes the PNG to `path`, replacing it. Throws std::runtime_error when it cannot write.
void WritePng(const std::filesystem::path& path, const Image& image,
              PngPacking packing = PngPacking::Fast);

// Writes the frame to `directory` under the first free name quorvelin-NNNN.png and returns that
// path; never replaces an existing file. Throws std::runtime_error when it cannot write.
std::filesystem::path SaveScreenshot(const Image& image, const std::filesystem::path& directory);

}  // namespace host::picture
