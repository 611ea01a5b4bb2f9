#include "pc/vga/crtc.h"

namespace pc::vga {

void Crtc::LoadMode3() {
  static constexpr std::array<uint8_t, kRegisterCount> kMode3 = {
      0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
      0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};
  regs_ = kMode3;
}

void Crtc::SetRegister(uint8_t index, uint8_t value) {
  if (index >= kRegisterCount) return;
  // Registers 0-7 are write-protected when bit 7 of the vertical retrace end register is set.
  if (index <= 7 && (regs_[0x11] & 0x80) && index != 7) return;
  regs_[index] = value;
}

void Crtc::OutData(uint8_t value) { SetRegister(index_, value); }

uint8_t Crtc::InData() const { return Register(index_); }

}  // namespace pc::vga
