#pragma once
// The field editor's hold on the hardware text cursor: position through the console, position and
// shape through the video BIOS, and the two shapes that show insert and overwrite mode.

#include <cstdint>

namespace pc {
class Machine;
}
namespace screen {
class DirectVideo;
}

namespace input {

struct CursorState {
  uint8_t column = 1, row = 1;         // 1-based
  uint8_t startLine = 0, endLine = 0;  // scan lines, low four bits only
  bool operator==(const CursorState&) const = default;
};

class CursorControl {
 public:
  // `video` tells a monochrome display (mode 7) from a colour one by its DisplaySegment.
  CursorControl(pc::Machine& machine, const screen::DirectVideo& video)
      : machine_(machine), video_(video) {}

  // 1-based and relative to the console's text window; a position outside the window is ignored.
  void CursorGoto(uint8_t column, uint8_t row);
  // The cursor of the active display page. The shape keeps only the low four bits of each line,
  // so a hidden cursor (start line bit 5) reads back as visible.
  CursorState CursorRead();
  void CursorSetShape(uint8_t startLine, uint8_t endLine);
  // Monochrome: lines 8-13; colour: lines 4-7 (the lower half of the cell).
  void CursorInsertShape();
  // Monochrome: lines 12-13; colour: lines 6-7 (an underline).
  void CursorOverwriteShape();

 private:
  bool Monochrome() const;

  pc::Machine& machine_;
  const screen::DirectVideo& video_;
};

}  // namespace input
