#pragma once
// The machine's picture as bytes, so that the page's browser tests can hand a frame to native
// code (tools/webshot) and have the window's screenshot code draw it. Fixed layout, little-endian:
//
//   0  "QVP1"             12  frame (8 bytes)
//   4  rowScan            20  cursor column (2 bytes), 22 cursor row (2 bytes)
//   5  panPixels          24  cursor start line, 25 cursor end line
//   6  charHeight         26  81 x 26 cells, row by row, 9 bytes each: character, attribute,
//   7  charWidth              foreground R G B, background R G B, blinks (0 or 1)
//   8  flags: 1 lineGraphics, 2 displayOn, 4 blinkVisible, 8 cursor visible, 16 cursor phaseOn
//   9  videoMode
//  10  startAddress (2 bytes)

#include <cstdint>
#include <span>
#include <vector>

#include "pc/picture.h"

namespace host::web {

inline constexpr size_t kPictureHeaderBytes = 26;
inline constexpr size_t kPictureCellBytes = 9;
inline constexpr size_t kPictureBytes = kPictureHeaderBytes + kPictureCellBytes *
                                                                  pc::Picture::kStoredColumns *
                                                                  pc::Picture::kStoredRows;

std::vector<uint8_t> PictureToBytes(const pc::Picture& picture);

// Throws std::runtime_error for bytes of another length or layout, or with values the renderer
// cannot draw (cell sizes, scroll outside the cell, a visible cursor outside the picture).
pc::Picture PictureFromBytes(std::span<const uint8_t> bytes);

}  // namespace host::web
