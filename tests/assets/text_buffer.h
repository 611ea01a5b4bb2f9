#pragma once
// A zeroed colour text buffer (200 rows, as after the program clears text memory) into which the
// real decoder draws screens, and readers that give rows back as UTF-8 for readable checks.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assets/screens.h"

namespace assets {

class TextBuffer {
 public:
  static constexpr int kRows = 200;

  TextBuffer() : bytes_(kRows * 160, 0) {}

  // Decodes `screen` with its top-left cell at `column`, `row` (1-based).
  void Decode(screen::CrunchedScreen screen, int row, int column);
  // Decodes the named resource at the cell the program uses for it.
  void Decode(std::string_view name);

  uint8_t Char(int column, int row) const { return bytes_[Offset(column, row)]; }
  uint8_t Attr(int column, int row) const { return bytes_[Offset(column, row) + 1]; }
  bool Untouched(int column, int row) const {
    return Char(column, row) == 0 && Attr(column, row) == 0;
  }
  // A cell that shows nothing: a space or NUL on black.
  bool Blank(int column, int row) const {
    return (Char(column, row) == 0x20 || Char(column, row) == 0) && (Attr(column, row) & 0x70) == 0;
  }
  // `length` cells from `column` as UTF-8, NUL shown as a space.
  std::string Text(int column, int row, int length) const;
  std::string Row(int row) const { return Text(1, row, 80); }

  std::vector<uint8_t>& Bytes() { return bytes_; }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

  static size_t Offset(int column, int row) {
    return static_cast<size_t>(row - 1) * 160 + static_cast<size_t>(column - 1) * 2;
  }

 private:
  std::vector<uint8_t> bytes_;
};

const ScreenResource& Resource(std::string_view name);

// UTF-8 text to CP437 bytes (each character must have a CP437 code).
std::string ToCp437(std::string_view utf8);
// The UTF-8 form of one CP437 code.
std::string FromCp437(uint8_t code);

}  // namespace assets
