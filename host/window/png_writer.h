#pragma once
// PNG encoding of a frame for screenshots (8-bit RGB, no interlace).

#include <cstdint>
#include <filesystem>
#include <vector>

#include "host/window/text_renderer.h"

namespace host::window {

std::vector<uint8_t> EncodePng(const Image& image);

// Writes the frame to `directory` under the first free name quorvelin-NNNN.png and returns that
// path; never replaces an existing file. Throws std::runtime_error when it cannot write.
std::filesystem::path SaveScreenshot(const Image& image, const std::filesystem::path& directory);

}  // namespace host::window
