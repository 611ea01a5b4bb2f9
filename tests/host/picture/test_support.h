#pragma once
// Helpers shared by the picture and window tests.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "host/picture/font.h"
#include "host/picture/text_renderer.h"

namespace picture_test {

// The console-data VGA font, loaded once.
const host::picture::VgaFont& DefaultFont();

// Decodes a PNG as EncodePng writes it (8-bit RGB, every row with the filter `filter`: 0 None, as
// for screenshots, or 1 Sub); fails the test on any deviation from the format: signature, chunk
// CRCs, header, filters, compressed data.
host::picture::Image DecodePng(const std::vector<uint8_t>& png, uint8_t filter = 0);
std::vector<uint8_t> ReadFile(const std::filesystem::path& path);

}  // namespace picture_test
