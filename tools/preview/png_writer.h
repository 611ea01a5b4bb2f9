#pragma once
// A minimal PNG encoder: 8-bit RGB, no interlace, one zlib stream.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "tools/preview/text_picture.h"

namespace tools {

std::vector<uint8_t> EncodePng(const RgbImage& image);
// Throws std::runtime_error when the file cannot be written.
void WritePng(const std::filesystem::path& path, const RgbImage& image);

}  // namespace tools
