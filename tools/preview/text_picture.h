#pragma once
// Draws text-mode cells as the VGA shows them in 80x25 colour text mode: 9-dot-wide cells of the
// 8x16 font, the default 16-colour palette, attribute bit 7 as blink.

#include <cstdint>
#include <span>
#include <vector>

#include "tools/preview/psf_font.h"

namespace tools {

struct RgbImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // rows top to bottom, 3 bytes (red, green, blue) a pixel
};

struct TextPictureOptions {
  bool nineDots = true;      // 720-pixel-wide mode 3; false draws 8-dot cells (640 wide)
  bool blinkVisible = true;  // the phase of blinking characters: shown or hidden
};

// The default text-mode palette as 8-bit RGB (the DAC's 6-bit values scaled up).
extern const uint8_t kVgaPalette[16][3];

// Draws `rows` rows of 80 cells from `text`, two bytes a cell (character, attribute), 160 bytes a
// row; `text` must hold them all. In 9-dot mode the ninth column repeats the eighth for the
// line-drawing characters C0h-DFh, as the VGA's line graphics setting does, and is background
// for every other character.
RgbImage DrawTextPicture(std::span<const uint8_t> text, int rows, const PsfFont& font,
                         const TextPictureOptions& options = {});

// Each pixel repeated `factor` times across and down.
RgbImage Scale(const RgbImage& image, int factor);

}  // namespace tools
