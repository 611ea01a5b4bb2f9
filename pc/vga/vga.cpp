/*
 * Routes each port access to the object that holds the registers, keeping only the miscellaneous
 * output byte itself. The constructor loads mode 3, so the ports answer with text-mode state from
 * the start. In and Out work out the CRTC address from bit 0 of misc_ on every call, so a write to
 * 3C2h moves the CRTC and status ports for the very next access.
 */
#include "pc/vga/vga.h"

namespace pc::vga {

Vga::Vga(Clock& clock) : status_(clock) { LoadTextMode(3); }

void Vga::LoadTextMode(uint8_t mode) {
  crtc_.LoadMode3();
  attribute_.LoadMode3();
  sequencer_.LoadMode3();
  dac_.LoadStandard();
  // Bit 0 is clear in 66h, which puts the CRTC at 3B4h, and set in 67h, which puts it at 3D4h. Any
  // mode but 7 gets the mode 3 state.
  misc_ = mode == 7 ? 0x66 : 0x67;
  if (mode == 7) {
    // Monochrome: 14-line-equivalent cursor at lines 11-12 of 16-line cells, as the BIOS sets it.
    crtc_.SetRegister(Crtc::kCursorStart, 0x0B);
    crtc_.SetRegister(Crtc::kCursorEnd, 0x0C);
    attribute_.SetRegister(AttributeController::kModeControl, 0x0E);
  }
}

std::optional<uint8_t> Vga::In(uint16_t port) {
  const uint16_t crtc = CrtcPort();
  if (port == crtc) return crtc_.InIndex();
  if (port == crtc + 1) return crtc_.InData();
  if (port == crtc + 6) {  // input status 1: also resets the attribute flip-flop
    // Part of the read itself: 3C0h takes index and data in turn, and after this its next write is
    // an index.
    attribute_.ResetFlipFlop();
    return status_.Read();
  }
  switch (port) {
    case 0x3C0:
      return attribute_.In3C0();
    case 0x3C1:
      return attribute_.In3C1();
    case 0x3C4:
      return sequencer_.In3C4();
    case 0x3C5:
      return sequencer_.In3C5();
    case 0x3C6:
      return dac_.In3C6();
    case 0x3C7:
      return dac_.In3C7();
    case 0x3C8:
      return dac_.In3C8();
    case 0x3C9:
      return dac_.In3C9();
    case 0x3CC:
      return misc_;
    default:
      return std::nullopt;
  }
}

bool Vga::Out(uint16_t port, uint8_t value) {
  const uint16_t crtc = CrtcPort();
  if (port == crtc) {
    crtc_.OutIndex(value);
    return true;
  }
  if (port == crtc + 1) {
    crtc_.OutData(value);
    return true;
  }
  switch (port) {
    case 0x3C0:
      attribute_.Out3C0(value);
      return true;
    case 0x3C2:
      misc_ = value;
      return true;
    case 0x3C4:
      sequencer_.Out3C4(value);
      return true;
    case 0x3C5:
      sequencer_.Out3C5(value);
      return true;
    case 0x3C6:
      dac_.Out3C6(value);
      return true;
    case 0x3C7:
      dac_.Out3C7(value);
      return true;
    case 0x3C8:
      dac_.Out3C8(value);
      return true;
    case 0x3C9:
      dac_.Out3C9(value);
      return true;
    default:
      return false;
  }
}

}  // namespace pc::vga
