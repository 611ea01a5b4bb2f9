#pragma once
// Text memory drawn as a VGA in mode 3 shows it right after the mode set, for screens that are not
// on a running machine (the preview tool's pictures of the embedded screens): the standard 16
// colours, attribute bit 7 as blink, 16-line cells, line graphics on. Any number of rows.

#include <cstdint>
#include <span>

#include "host/picture/text_renderer.h"

namespace host::picture {

struct TextPageOptions {
  bool nineDots = true;      // 720-pixel-wide mode 3; false draws 8-dot cells (640 wide)
  bool blinkVisible = true;  // the phase of blinking characters: shown or hidden
};

// Draws `rows` rows of 80 cells from `text`, two bytes a cell (character, attribute), 160 bytes a
// row. Throws std::runtime_error when `text` holds fewer. The image is 720 (or 640) by 16 x rows.
Image DrawTextPage(std::span<const uint8_t> text, int rows, const VgaTextRenderer& renderer,
                   const TextPageOptions& options = {});

// Each pixel repeated `factor` times across and down (a factor below 2 returns the image).
Image Scale(const Image& image, int factor);

}  // namespace host::picture
