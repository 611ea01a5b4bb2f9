/*
 * Block-copies whole rows of text memory, one column per timed step: sliding in redraws from the
 * untouched off-screen page, sliding out shifts the rows in place.
 */
#include "screen/transitions.h"

#include <cstring>

namespace screen {

namespace {

constexpr pc::Linear kRowBytes = 160;
constexpr int kColumns = 80;
constexpr int kPageRows = 25;

}  // namespace

uint8_t* Transitions::Row(int row) {
  return machine_.Mem().At(pc::kColourText + static_cast<pc::Linear>(row - 1) * kRowBytes);
}

void Transitions::SlideIn() {
  for (int k = 1; k <= kColumns; ++k) {
    const size_t bytes = static_cast<size_t>(k) * 2;
    const size_t tail = static_cast<size_t>(kColumns - k) * 2;  // offset of column 81 - k
    for (int r = 1; r <= kPageRows; r += 2) {
      std::memcpy(Row(r) + tail, Row(r + kPageRows), bytes);
    }
    for (int r = 2; r < kPageRows; r += 2) {
      std::memcpy(Row(r), Row(r + kPageRows) + tail, bytes);
    }
    machine_.Delay(kSlideStepMilliseconds);
  }
}

void Transitions::SlideOut() {
  for (size_t j = 0; j <= static_cast<size_t>(kColumns); ++j) {
    for (int r = 1; r <= kPageRows; r += 2) {
      uint8_t* row = Row(r);
      // From j = 1 the move starts on a zeroed byte, so zeros trail the picture: after j = 2,
      // bytes 1-5 are 0.
      std::memmove(row + j + 2, row + j, kRowBytes - 2 - j);
      row[j + 1] = 0;
    }
    for (int r = 2; r <= kPageRows + 1; r += 2) {
      uint8_t* row = Row(r);
      // Column 80's character leaves a copy one column behind, which only the 81st step pushes out
      // of column 1.
      std::memmove(row, row + 2, kRowBytes - 2);
      row[kRowBytes - 1 - j] = 0;
    }
    machine_.Delay(kSlideStepMilliseconds);
  }
}

void Transitions::SaveTopRows() { std::memcpy(TopRowsBuffer.data(), Row(1), TopRowsBuffer.size()); }

// The buffer starts zeroed, so restoring before any save blanks the rows.
void Transitions::RestoreTopRows() {
  std::memcpy(Row(1), TopRowsBuffer.data(), TopRowsBuffer.size());
}

}  // namespace screen
