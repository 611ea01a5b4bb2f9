#pragma once
// Direct writes into text video memory, bypassing the console: the application's own string
// writer, and the direct-video unit (attributes, repeated characters, fast writes that avoid the
// snow of plain colour adapters, filled areas, frames and boxes).
//
// Coordinates are 1-based columns and rows; the cell at (c, r) is at byte (r - 1) * 160 +
// (c - 1) * 2 of a text buffer. Nothing clips and nothing is checked: a text that runs past column
// 80 continues on the next row, and rows below 25 are ordinary memory (the off-screen page).

#include <cstdint>
#include <string>
#include <string_view>

#include "pc/machine.h"

namespace screen {

// Writes `text` (code page 437) in `attribute` into the colour text buffer (B8000h) from (column,
// row), whatever the display. Reaches rows below the visible screen.
void WriteStringAt(pc::Memory& memory, uint8_t column, uint8_t row, uint8_t attribute,
                   std::string_view text);

// (background * 16) | foreground, kept to 8 bits and not masked: a background of 8-15 sets the
// blink bit (foreground 15, background 12 gives CFh, blinking bright white on red).
constexpr uint8_t MakeAttribute(uint8_t foreground, uint8_t background) {
  return static_cast<uint8_t>((background << 4) | foreground);
}

// `count` copies of `character` for 1-80; empty for 0; one copy for any count above 80.
std::string RepeatChar(uint8_t count, uint8_t character);

// A frame's six characters: a style number 0-4, or any other value n to draw the whole frame in
// character n (177 draws it in the medium shade).
using BorderStyle = uint8_t;
constexpr BorderStyle kBorderBlank = 0;            // spaces
constexpr BorderStyle kBorderSingle = 1;           // single lines
constexpr BorderStyle kBorderDouble = 2;           // double lines
constexpr BorderStyle kBorderDoubleSides = 3;      // single horizontal, double vertical lines
constexpr BorderStyle kBorderDoubleTopBottom = 4;  // double horizontal, single vertical lines

struct BorderChars {
  uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
  bool operator==(const BorderChars&) const = default;
};
BorderChars BorderCharsOf(BorderStyle style);

// Segments of the two text buffers.
constexpr uint16_t kMonoSegment = 0xB000;
constexpr uint16_t kColourSegment = 0xB800;

struct ScreenAddress {
  uint16_t segment = kColourSegment;
  uint16_t offset = 0;
  bool operator==(const ScreenAddress&) const = default;
};

// The direct-video unit. Construction is the unit's start-up: it asks the video BIOS for the
// mode (7 = monochrome buffer) and probes for an EGA, VGA or MCGA, which never snow.
class DirectVideo {
 public:
  explicit DirectVideo(pc::Machine& machine);

  // Where the display's text memory lives: kMonoSegment in BIOS mode 7, kColourSegment otherwise.
  // The field editor reads it to tell a monochrome display from a colour one.
  uint16_t DisplaySegment = kColourSegment;
  // Where FastWrite writes: DisplaySegment, offset 0.
  ScreenAddress ActiveScreen;
  // A colour display without EGA, VGA or MCGA: every cell is written during a retrace.
  bool SnowCheck = false;

  // Writes `text` into the ActiveScreen from (column, row), each cell character then attribute.
  // Offsets wrap inside the 64 KiB segment as the real-mode address arithmetic does.
  void FastWrite(uint8_t column, uint8_t row, uint8_t attribute, std::string_view text);

  // x1, y1, x2, y2: left, top, right, bottom, corners included. Foreground 0-15, background 0-7
  // (8-15 blinks).
  // Spaces in columns x1..min(x2, 80) of rows y1..y2; nothing when y1 > y2.
  void FillArea(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t foreground,
                uint8_t background);
  // The rectangle's outline in the style's characters; the inside is not touched. x2 = x1 + 1
  // gives two corners side by side, y2 = y1 + 1 no side rows.
  void DrawFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t foreground,
                 uint8_t background, BorderStyle style);
  // DrawFrame, then FillArea of the inside.
  void DrawBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t foreground,
               uint8_t background, BorderStyle style);

 private:
  void StoreCell(pc::Linear address, uint16_t cell);

  pc::Machine& machine_;
};

}  // namespace screen
