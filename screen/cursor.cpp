/*
 * Issues video BIOS calls for the cursor's shape and position, with hiding and restoring both
 * going through SetShape.
 */
#include "screen/cursor.h"

namespace screen {

namespace {

constexpr uint8_t kVideoBios = 0x10;
constexpr uint8_t kLastColourTextMode = 3;

}  // namespace

void Cursor::SetShape(uint8_t start, uint8_t end) {
  pc::Registers r;
  r.SetAH(0x01);
  r.SetCH(start);
  r.SetCL(end);
  machine_.Interrupt(kVideoBios, r);
}

void Cursor::HideCursor() { SetShape(kHiddenShape >> 8, kHiddenShape & 0xFF); }

void Cursor::RestoreCursor() {
  // The mode is read afresh on each call and no earlier shape is remembered, so a custom one does
  // not come back.
  if (machine_.Mem().Read8(pc::kBdaVideoMode) <= kLastColourTextMode) {
    SetShape(6, 7);
  } else {
    SetShape(12, 13);
  }
}

void Cursor::SetCursorPos(uint8_t column, uint8_t row) {
  pc::Registers r;
  r.SetAH(0x02);
  r.SetBH(0);
  r.SetDH(static_cast<uint8_t>(row - 1));
  r.SetDL(static_cast<uint8_t>(column - 1));
  machine_.Interrupt(kVideoBios, r);
}

}  // namespace screen
