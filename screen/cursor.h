#pragma once
// The hardware text cursor, through the video BIOS (interrupt 10h).

#include <cstdint>

#include "pc/machine.h"

namespace screen {

class Cursor {
 public:
  // Start line with bit 5 set: the cursor is off.
  static constexpr uint16_t kHiddenShape = 0x2000;

  explicit Cursor(pc::Machine& machine) : machine_(machine) {}

  // Function 01h with CX = 2000h.
  void HideCursor();
  // Function 01h with the normal shape of the current mode: lines 6-7 in modes 0-3, lines 12-13
  // in every other mode (7 included).
  void RestoreCursor();
  // Function 02h, page 0, at a 1-based column and row: (1, 20) is column 0, row 19 for the BIOS.
  void SetCursorPos(uint8_t column, uint8_t row);

 private:
  void SetShape(uint8_t start, uint8_t end);

  pc::Machine& machine_;
};

}  // namespace screen
