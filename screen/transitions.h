#pragma once
// Whole-screen transitions in the colour text buffer (B8000h, 160 bytes per row): a picture
// decoded into the off-screen page (rows 26-50) slides into rows 1-25, a screen slides out
// sideways, and rows 1-23 are kept while a box covers them.

#include <array>
#include <cstdint>

#include "pc/machine.h"

namespace screen {

// Pause after every slide step, so that a slide (80 or 81 steps) lasts about a third of a second;
// unpaced, the steps would pass faster than the display can show them.
constexpr uint32_t kSlideStepMilliseconds = 4;

class Transitions {
 public:
  static constexpr size_t kTopRowsBytes = 23 * 160;

  explicit Transitions(pc::Machine& machine) : machine_(machine) {}

  // Rows 26-50 enter rows 1-25 in 80 steps: at step k the odd rows show the first k columns of
  // their picture row at their right edge, the even rows its last k columns at their left edge.
  // Rows 26-50 are only read.
  void SlideIn();
  // Rows 1-26 leave in 81 steps, the odd rows moving right and the even rows (row 26 included)
  // left, one column per step. Ends with every cell of rows 1-26 character 0 on attribute 0,
  // except column 1 of the odd rows, which keeps its character under attribute 0.
  void SlideOut();

  // Rows 1-23 (characters and attributes) to TopRowsBuffer, and back.
  void SaveTopRows();
  void RestoreTopRows();

  std::array<uint8_t, kTopRowsBytes> TopRowsBuffer{};

 private:
  uint8_t* Row(int row);  // 1-based row of the colour text buffer

  pc::Machine& machine_;
};

}  // namespace screen
