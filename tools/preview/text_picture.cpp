/*
 * Paints character and attribute pairs into an RGB image, cell by cell, with glyph lines from a
 * PsfFont and colours from the fixed palette. DrawTextPicture sizes the whole image first and then
 * writes each dot at a computed offset. Scale is a separate step that enlarges a finished image.
 */
#include "tools/preview/text_picture.h"

#include <stdexcept>

namespace tools {

const uint8_t kVgaPalette[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

RgbImage DrawTextPicture(std::span<const uint8_t> text, int rows, const PsfFont& font,
                         const TextPictureOptions& options) {
  constexpr int kColumns = 80;
  // Extra bytes after the requested rows are allowed and ignored. Zero rows pass too and give an
  // image of height 0.
  if (rows < 0 || text.size() < static_cast<size_t>(rows) * kColumns * 2) {
    throw std::runtime_error("text holds fewer rows than asked for");
  }
  const int cellWidth = options.nineDots ? 9 : 8;
  RgbImage image;
  image.width = kColumns * cellWidth;
  image.height = rows * PsfFont::kHeight;
  image.pixels.resize(static_cast<size_t>(image.width) * image.height * 3);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const size_t at = (static_cast<size_t>(row) * kColumns + column) * 2;
      const uint8_t character = text[at];
      const uint8_t attribute = text[at + 1];
      const bool hidden = (attribute & 0x80) != 0 && !options.blinkVisible;
      // A hidden character is drawn in its own background colour. Attribute 0x9E normally has ink
      // 14 on paper 1; in the hidden phase both are 1.
      const uint8_t* ink = kVgaPalette[hidden ? (attribute >> 4) & 0x07 : attribute & 0x0F];
      // Bit 7 means blink here, so it is masked off and backgrounds are limited to colours 0-7.
      const uint8_t* paper = kVgaPalette[(attribute >> 4) & 0x07];
      const bool lineGraphics = character >= 0xC0 && character <= 0xDF;
      for (int line = 0; line < PsfFont::kHeight; ++line) {
        const uint8_t bits = font.Row(character, line);
        uint8_t* out = image.pixels.data() +
                       ((static_cast<size_t>(row) * PsfFont::kHeight + line) * image.width +
                        static_cast<size_t>(column) * cellWidth) *
                           3;
        for (int dot = 0; dot < cellWidth; ++dot) {
          // The glyph byte has no bit for dot 8, so that dot needs its own case.
          const bool on = dot < 8 ? (bits & (0x80 >> dot)) != 0 : lineGraphics && (bits & 0x01);
          const uint8_t* colour = on ? ink : paper;
          out[dot * 3] = colour[0];
          out[dot * 3 + 1] = colour[1];
          out[dot * 3 + 2] = colour[2];
        }
      }
    }
  }
  return image;
}

RgbImage Scale(const RgbImage& image, int factor) {
  // Zero and negative factors also return an unchanged copy, which keeps the divisions below
  // valid.
  if (factor <= 1) return image;
  RgbImage out;
  out.width = image.width * factor;
  out.height = image.height * factor;
  out.pixels.reserve(static_cast<size_t>(out.width) * out.height * 3);
  for (int y = 0; y < out.height; ++y) {
    const uint8_t* line = image.pixels.data() + static_cast<size_t>(y / factor) * image.width * 3;
    for (int x = 0; x < out.width; ++x) {
      out.pixels.insert(out.pixels.end(), line + (x / factor) * 3, line + (x / factor) * 3 + 3);
    }
  }
  return out;
}

}  // namespace tools
