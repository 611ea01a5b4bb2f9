/*
 * Moves, reads and shapes the machine's text cursor. Moves go through the console's GotoXY;
 * reading and shaping go through the video BIOS interrupt, and the display segment decides which
 * scan lines a shape uses.
 */
#include "input/cursor_control.h"

#include "pc/machine.h"
#include "screen/direct_video.h"

namespace input {

namespace {
constexpr uint8_t kVideoInterrupt = 0x10;
constexpr uint8_t kSetShape = 0x01;      // CH start line, CL end line
constexpr uint8_t kReadPosition = 0x03;  // BH page -> DH row, DL column, CH/CL shape
constexpr uint8_t kCurrentMode = 0x0F;   // -> AL mode, AH columns, BH active page
constexpr uint8_t kLowFourBits = 0x0F;
}  // namespace

void CursorControl::CursorGoto(uint8_t column, uint8_t row) { machine_.Con().GotoXY(column, row); }

// The BIOS keeps a cursor position for each page, so the active page is asked for first. BIOS
// positions count from 0 and the result from 1: DL 0, DH 24 becomes column 1, row 25.
CursorState CursorControl::CursorRead() {
  pc::Registers r;
  r.SetAH(kCurrentMode);
  machine_.Interrupt(kVideoInterrupt, r);
  const uint8_t page = r.BH();
  r = {};
  r.SetAH(kReadPosition);
  r.SetBH(page);
  machine_.Interrupt(kVideoInterrupt, r);
  // Only the line numbers are kept from the shape, so a CH of 26h reads as 6.
  return {static_cast<uint8_t>(r.DL() + 1), static_cast<uint8_t>(r.DH() + 1),
          static_cast<uint8_t>(r.CH() & kLowFourBits), static_cast<uint8_t>(r.CL() & kLowFourBits)};
}

void CursorControl::CursorSetShape(uint8_t startLine, uint8_t endLine) {
  pc::Registers r;
  r.SetAH(kSetShape);
  r.SetCH(startLine);
  r.SetCL(endLine);
  machine_.Interrupt(kVideoInterrupt, r);
}

bool CursorControl::Monochrome() const { return video_.DisplaySegment == screen::kMonoSegment; }

void CursorControl::CursorInsertShape() {
  if (Monochrome()) {
    CursorSetShape(8, 13);
  } else {
    CursorSetShape(4, 7);
  }
}

void CursorControl::CursorOverwriteShape() {
  if (Monochrome()) {
    CursorSetShape(12, 13);
  } else {
    CursorSetShape(6, 7);
  }
}

}  // namespace input
