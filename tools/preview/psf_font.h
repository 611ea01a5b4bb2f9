#pragma once
// Console fonts in the Linux PSF formats (version 1 and 2, optionally gzip-compressed), as the
// console-data package ships them, arranged in code page 437 order for drawing text screens.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "pc/keyboard_map.h"

namespace tools {

// The 8x16 font of the VGA's text mode, complete with all 256 CP437 glyphs.
inline constexpr const char* kDefaultFont = "/usr/share/consolefonts/default8x16.psf.gz";

class PsfFont {
 public:
  static constexpr int kWidth = 8;
  static constexpr int kHeight = 16;

  // Reads a PSF file (gzip-compressed or not). Glyphs are put in CP437 order through the font's
  // Unicode table when it has one, else taken in file order. Throws std::runtime_error when the
  // font is not 8x16 or lacks a glyph for any of the 256 codes.
  static PsfFont Load(const std::filesystem::path& path);
  // The same from the file's bytes (after decompression).
  static PsfFont Parse(std::span<const uint8_t> bytes);

  // Scan line `line` (0-15) of the glyph for CP437 code `code`; bit 7 is the leftmost dot.
  uint8_t Row(uint8_t code, int line) const { return glyphs_[code][line]; }

 private:
  std::array<std::array<uint8_t, kHeight>, 256> glyphs_{};
};

}  // namespace tools
