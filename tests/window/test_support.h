#pragma once
// Helpers shared by the window tests.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "host/window/text_renderer.h"
#include "host/window/vga_font.h"

namespace window_test {

// The console-data VGA font, loaded once.
const host::window::VgaFont& DefaultFont();

// Decodes a PNG as EncodePng writes it (8-bit RGB, unfiltered rows); fails the test on any
// deviation from the format: signature, chunk CRCs, header, compressed data.
host::window::Image DecodePng(const std::vector<uint8_t>& png);
std::vector<uint8_t> ReadFile(const std::filesystem::path& path);

// A fresh empty directory under the test temporary directory.
std::filesystem::path FreshDirectory(const char* name);

}  // namespace window_test
