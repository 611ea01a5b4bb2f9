#pragma once
// Draws the machine's picture as the VGA scans it out in text mode: 80x25 cells of 9x16 dots
// (720x400), the ninth dot column, blink, the hardware cursor, preset row scan and pel panning.
// Pure: no SDL and no clock (the picture says which blink phase it is in), so any front end that
// shows pixels, the tools and the tests call it alike.

#include <array>
#include <cstdint>
#include <vector>

#include "host/picture/font.h"
#include "pc/picture.h"

namespace host::picture {

// One frame of pixels, 0xAARRGGBB (SDL's ARGB8888), rows top to bottom.
struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

constexpr uint32_t PackRgb(pc::Rgb c) {
  return 0xFF000000u | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
}

class VgaTextRenderer {
 public:
  explicit VgaTextRenderer(const VgaFont& font);

  // Frame size for the picture's character cell: 80 x charWidth by 25 x charHeight.
  static int Width(const pc::Picture& picture);
  static int Height(const pc::Picture& picture);

  // Fills `out` (resized as needed) with the visible 80x25 cells of `picture`.
  void Render(const pc::Picture& picture, Image& out) const;

 private:
  // Dots of one glyph line as a 9-bit pattern, leftmost dot in bit 8; [1] with the line-graphics
  // rule (C0h-DFh repeat their eighth dot in the ninth column), [0] without it.
  std::array<std::array<std::array<uint16_t, VgaFont::kMaxHeight>, VgaFont::kGlyphs>, 2> dots_{};
};

// Whether two pictures look the same on the monitor: the frame number, and blink or cursor phases
// that nothing on screen shows, do not count.
bool SameView(const pc::Picture& a, const pc::Picture& b);
// Whether the picture changes with the character blink phase (a visible cell blinks).
bool ShowsBlink(const pc::Picture& picture);

}  // namespace host::picture
