#include "pc/mouse.h"

#include <algorithm>

namespace pc {

namespace {
constexpr int kMaxX = 639;  // text-mode virtual screen: 640 x 200 units, 8 per cell
constexpr int kMaxY = 199;
// Motion is limited to this many mickeys (and MoveCells to this many cells) per call, far more
// than crosses the whole screen, so that the sums below cannot overflow.
constexpr int kFarMickeys = 1 << 24;
constexpr int kFarCells = 1 << 16;
}  // namespace

void MouseDriver::Clip() {
  x_ = std::clamp(x_, 0, kMaxX);
  y_ = std::clamp(y_, 0, kMaxY);
}

void MouseDriver::Move(int dxMickeys, int dyMickeys) {
  dxMickeys = std::clamp(dxMickeys, -kFarMickeys, kFarMickeys);
  dyMickeys = std::clamp(dyMickeys, -kFarMickeys, kFarMickeys);
  // 8 mickeys per 8 units horizontally, 16 per 8 vertically.
  mickeyX_ += dxMickeys;
  mickeyY_ += dyMickeys * 8;
  x_ += mickeyX_;
  mickeyX_ = 0;
  y_ += mickeyY_ / 16;
  mickeyY_ %= 16;
  Clip();
  ++events_;
}

void MouseDriver::MoveCells(int columns, int rows) {
  Move(std::clamp(columns, -kFarCells, kFarCells) * 8,
       std::clamp(rows, -kFarCells, kFarCells) * 16);
}

void MouseDriver::SetButtons(uint8_t buttons) {
  for (int b = 0; b < 3; ++b) {
    const uint8_t bit = static_cast<uint8_t>(1 << b);
    if ((buttons & bit) && !(buttons_ & bit)) {
      ++presses_[b];
      lastPressX_[b] = x_;
      lastPressY_[b] = y_;
    }
  }
  if (buttons != buttons_) ++events_;
  buttons_ = buttons;
}

void MouseDriver::Interrupt(Registers& r) {
  switch (r.AX) {
    case 0x0000:  // reset: AX = FFFFh installed, BX = buttons
      if (!installed) {
        r.AX = 0;
        return;
      }
      x_ = 320;
      y_ = 100;
      mickeyX_ = mickeyY_ = 0;
      presses_[0] = presses_[1] = presses_[2] = 0;
      r.AX = 0xFFFF;
      r.BX = 2;
      return;
    case 0x0003:  // position and buttons
      if (!installed) return;
      r.BX = buttons_;
      r.CX = static_cast<uint16_t>(x_);
      r.DX = static_cast<uint16_t>(y_);
      return;
    case 0x0004:  // set position
      if (!installed) return;
      x_ = static_cast<int16_t>(r.CX);
      y_ = static_cast<int16_t>(r.DX);
      mickeyX_ = mickeyY_ = 0;
      Clip();
      return;
    case 0x0005: {  // press count of button BX since the last query
      if (!installed) return;
      const int b = std::min<int>(r.BX, 2);
      r.AX = buttons_;
      r.BX = presses_[b];
      r.CX = static_cast<uint16_t>(lastPressX_[b]);
      r.DX = static_cast<uint16_t>(lastPressY_[b]);
      presses_[b] = 0;
      return;
    }
    default:
      return;
  }
}

}  // namespace pc
