#include "screen/scroll.h"

namespace screen {

namespace {

constexpr uint8_t kStatusVerticalRetrace = 0x08;
constexpr uint16_t kInputStatusFromCrtc = 6;  // 3DAh / 3BAh
constexpr uint16_t kAttributePort = 0x3C0;
constexpr uint8_t kPelPanningDisplayOn = 0x33;  // register 13h, bit 5: keep the display on
constexpr uint8_t kLastTextMode = 7;
constexpr uint8_t kMonoMode = 7;
constexpr uint8_t kDefaultCharHeight = 16;

uint16_t CrtcWord(uint8_t index, uint8_t value) {
  return static_cast<uint16_t>(index | value << 8);
}

}  // namespace

ScrollRegisters SmoothScrolling::RegistersFor(int16_t x, int16_t y) const {
  const pc::Memory& memory = machine_.Mem();
  const uint8_t mode = memory.Read8(pc::kBdaVideoMode);
  ScrollRegisters regs;
  int column = 0;
  if (mode > kLastTextMode) {
    column = x / 8;
    regs.pan = static_cast<uint8_t>(x % 8);
    regs.presetRowScan = 0;
    regs.startAddress = static_cast<uint16_t>(y * RowBytes + column);
    return regs;
  }
  const bool vga = (memory.Read8(pc::kBdaVgaFlags) & 0x01) != 0;
  if (mode == kMonoMode || vga) {
    column = x / 9;
    const int r = x % 9;
    regs.pan = static_cast<uint8_t>(r > 0 ? r - 1 : 8);
  } else {
    column = x / 8;
    regs.pan = static_cast<uint8_t>(x % 8);
  }
  // A BIOS data area without a character height (nothing set a mode) would divide by zero.
  uint8_t height = memory.Read8(pc::kBdaCharHeight);
  if (height == 0) height = kDefaultCharHeight;
  const int textRow = y / height;
  regs.presetRowScan = static_cast<uint8_t>(y % height);
  regs.startAddress = static_cast<uint16_t>(static_cast<uint16_t>(textRow * RowBytes) / 2 + column);
  return regs;
}

void SmoothScrolling::WaitForRetrace(uint16_t statusPort, bool inRetrace) {
  while (((machine_.In(statusPort) & kStatusVerticalRetrace) != 0) != inRetrace) {
  }
}

void SmoothScrolling::ScrollTo(int16_t x, int16_t y) {
  const ScrollRegisters regs = RegistersFor(x, y);
  const uint16_t crtc = machine_.Mem().Read16(pc::kBdaCrtcPort);
  const uint16_t status = static_cast<uint16_t>(crtc + kInputStatusFromCrtc);

  // A retrace has just ended: the new start address is latched at the next frame's start.
  WaitForRetrace(status, true);
  WaitForRetrace(status, false);
  machine_.DisableInterrupts();
  machine_.OutWord(crtc, CrtcWord(pc::vga::Crtc::kStartAddressHigh,
                                  static_cast<uint8_t>(regs.startAddress >> 8)));
  machine_.OutWord(
      crtc, CrtcWord(pc::vga::Crtc::kStartAddressLow, static_cast<uint8_t>(regs.startAddress)));
  machine_.EnableInterrupts();

  // Row scan and panning take effect at once, so they wait for the next retrace. The status reads
  // have left the attribute controller's flip-flop at its index state.
  WaitForRetrace(status, true);
  machine_.DisableInterrupts();
  machine_.OutWord(crtc, CrtcWord(pc::vga::Crtc::kPresetRowScan, regs.presetRowScan));
  machine_.Out(kAttributePort, kPelPanningDisplayOn);
  machine_.Out(kAttributePort, regs.pan);
  machine_.EnableInterrupts();
}

void SmoothScrolling::SmoothScroll(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  const int sx = x0 < x1 ? 1 : -1;
  const int sy = y0 < y1 ? 1 : -1;
  int16_t x = x0;
  int16_t y = y0;
  while (x != x1 || y != y1) {
    if (x != x1) x = static_cast<int16_t>(x + sx);
    if (y != y1) y = static_cast<int16_t>(y + sy);
    ScrollTo(x, y);
  }
}

}  // namespace screen
