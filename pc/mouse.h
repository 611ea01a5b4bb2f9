#pragma once
// The mouse driver behind INT 33h: a virtual pointer in the driver's 640x200 text-mode
// coordinates (8 units per character cell), moved by relative motion from the host.

#include <cstdint>

#include "pc/registers.h"

namespace pc {

class MouseDriver {
 public:
  // Whether a driver is installed: decides the INT 33h vector and the reset answer.
  bool installed = true;

  // Host side. Mickeys: 8 per 8 horizontal units, 16 per 8 vertical units (the driver's default
  // sensitivity), so one text column is 8 horizontal mickeys and one text row 16 vertical ones.
  // Any motion is accepted: one far larger than the screen (a garbled terminal report) just
  // stops at its edge.
  void Move(int dxMickeys, int dyMickeys);
  void MoveCells(int columns, int rows);
  // bit 0 left, bit 1 right, bit 2 middle
  void SetButtons(uint8_t buttons);
  uint64_t Events() const { return events_; }  // counts every motion or button change

  // INT 33h with AX = function: 0 reset, 3 position and buttons, 4 set position, 5 press count;
  // other functions are ignored.
  void Interrupt(Registers& r);

  int X() const { return x_; }
  int Y() const { return y_; }
  uint8_t Buttons() const { return buttons_; }

 private:
  void Clip();
  int x_ = 320, y_ = 100;
  int mickeyX_ = 0, mickeyY_ = 0;  // motion not yet turned into whole units
  uint8_t buttons_ = 0;
  uint16_t presses_[3] = {0, 0, 0};
  int lastPressX_[3] = {0, 0, 0}, lastPressY_[3] = {0, 0, 0};
  uint64_t events_ = 0;
};

}  // namespace pc
