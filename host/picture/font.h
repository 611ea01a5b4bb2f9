#pragma once
// The VGA's character generator for pictures of the text screen: 256 glyphs in code page 437
// order, read at run time from a PC Screen Font (PSF), by default the 8x16 one of the console-data
// package.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace host::picture {

class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class VgaFont {
 public:
  static constexpr int kGlyphs = 256;
  static constexpr int kMaxHeight = 32;  // the VGA's character generator holds 32 lines a glyph

  // The IBM VGA font as console-data installs it: 8x16, CP437 order, with a Unicode table.
  static std::filesystem::path DefaultPath();

  // Reads a PSF version 1 or 2 file, gzip-compressed or not. Throws FontError; when the file is
  // missing the message names the Debian package that provides it.
  static VgaFont Load(const std::filesystem::path& path);
  // Parses the (decompressed) PSF bytes. Glyphs 8 dots wide only.
  static VgaFont FromPsf(std::span<const uint8_t> bytes);

  int Height() const { return height_; }
  // Dot row `line` of the glyph for CP437 `character`: bit 7 is the leftmost dot. Lines at or
  // beyond Height() are blank, as the VGA shows them for a font shorter than the cell.
  uint8_t Row(uint8_t character, int line) const {
    return line >= 0 && line < kMaxHeight ? glyphs_[character][static_cast<size_t>(line)] : 0;
  }
  // CP437 characters the font's Unicode table did not name; they show the glyph stored at their
  // own index. Empty for a font that covers code page 437.
  const std::vector<uint8_t>& Unmapped() const { return unmapped_; }

 private:
  int height_ = 16;
  std::array<std::array<uint8_t, kMaxHeight>, kGlyphs> glyphs_{};
  std::vector<uint8_t> unmapped_;
};

}  // namespace host::picture
