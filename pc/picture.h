#pragma once
// What a VGA monitor would show now: the one thing every front end renders from.

#include <array>
#include <cstddef>
#include <cstdint>

namespace pc {

class Memory;
namespace vga {
class Vga;
}

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;  // 0..255, the DAC's 6-bit values scaled up
  bool operator==(const Rgb&) const = default;
};

struct PictureCell {
  uint8_t character = 0;  // CP437
  uint8_t attribute = 0;  // the attribute byte as stored
  Rgb foreground;         // through palette registers and DAC
  Rgb background;         // with blink enabled, bit 7 is blink and the background uses bits 4-6
  bool blinks = false;    // attribute bit 7 with blink enabled
  bool operator==(const PictureCell&) const = default;

  // The foreground to draw in the current blink phase (blinking cells hide their glyph).
  Rgb Ink(bool blinkVisible) const { return blinks && !blinkVisible ? background : foreground; }
};

struct Picture {
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  // One extra row and column: what preset row scan and pel panning bring into view.
  static constexpr int kStoredColumns = 81;
  static constexpr int kStoredRows = 26;

  std::array<PictureCell, kStoredColumns * kStoredRows> cells{};
  int rowScan = 0;      // scan lines of row 0 scrolled off the top, 0..charHeight-1
  int panPixels = 0;    // pixels the picture is shifted left, 0..charWidth-1 (VGA order resolved)
  int charHeight = 16;  // scan lines per character row
  int charWidth = 9;    // 8 or 9 dots per character
  bool lineGraphics = true;  // 9-dot cells repeat column 8 for characters C0h-DFh
  bool displayOn = true;     // attribute controller palette address source; off shows black
  bool blinkVisible = true;  // character blink phase: 16 frames on, 16 off
  uint64_t frame = 0;        // frame number the picture belongs to (70.086 per second)
  uint8_t videoMode = 3;
  uint16_t startAddress = 0;  // CRTC start address, in character cells

  struct Cursor {
    bool visible = false;            // enabled, inside the picture, start line <= end line
    bool phaseOn = true;             // cursor blink phase: 8 frames on, 8 off
    int column = 0, row = 0;         // 0-based, in picture cells (row 0 is the picture's top row)
    int startLine = 0, endLine = 0;  // scan lines within the cell, 0..charHeight-1
    bool operator==(const Cursor&) const = default;
  } cursor;

  // column 0..kStoredColumns-1, row 0..kStoredRows-1
  const PictureCell& At(int column, int row) const { return cells[Index(column, row)]; }
  PictureCell& At(int column, int row) { return cells[Index(column, row)]; }
  static size_t Index(int column, int row) {
    return static_cast<size_t>(row * kStoredColumns + column);
  }
};

// Builds the picture from text memory and the VGA registers at frame `frame`.
Picture BuildPicture(const Memory& memory, const vga::Vga& vga, uint8_t videoMode, uint64_t frame);

}  // namespace pc
