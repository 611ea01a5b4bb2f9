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

// A rectangle of pixels; empty when width or height is 0.
struct PixelArea {
  int x = 0, y = 0, width = 0, height = 0;
  bool Empty() const { return width <= 0 || height <= 0; }
  bool operator==(const PixelArea&) const = default;
};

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

  // Redraws only the cursor's cell of `out`, which holds a picture rendered by Render that
  // differs from `picture` in nothing but the cursor's blink phase (OnlyCursorPhaseDiffers): a
  // blink in a form field costs one cell instead of the frame. Returns the cell's pixels in
  // `out`; empty (and nothing drawn) when the cursor is hidden or off the screen or `out` has
  // another size.
  PixelArea RenderCursorCell(const pc::Picture& picture, Image& out) const;

 private:
  // Draws `cells` (columns and rows of the stored cells, x, y, width, height) of `out`, sized for
  // the picture already, the cursor among them; returns their pixels inside the frame.
  PixelArea DrawCells(const pc::Picture& picture, Image& out, PixelArea cells) const;

  // Dots of one glyph line as a 9-bit pattern, leftmost dot in bit 8; [1] with the line-graphics
  // rule (C0h-DFh repeat their eighth dot in the ninth column), [0] without it.
  std::array<std::array<std::array<uint16_t, VgaFont::kMaxHeight>, VgaFont::kGlyphs>, 2> dots_{};
};

// Whether two pictures look the same on the monitor: the frame number, and blink or cursor phases
// that nothing on screen shows, do not count.
bool SameView(const pc::Picture& a, const pc::Picture& b);
// Whether `a` and `b` differ at most in the cursor's blink phase (the cursor's place and shape,
// the cells and the frame's geometry are the same, and the display is on).
bool OnlyCursorPhaseDiffers(const pc::Picture& a, const pc::Picture& b);
// Whether the picture changes with the character blink phase (a visible cell blinks).
bool ShowsBlink(const pc::Picture& picture);

}  // namespace host::picture
