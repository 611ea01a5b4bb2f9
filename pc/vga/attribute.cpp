#include "pc/vga/attribute.h"

namespace pc::vga {

void AttributeController::LoadMode3() {
  static constexpr std::array<uint8_t, kRegisterCount> kMode3 = {
      0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
      0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00};
  regs_ = kMode3;
  displayOn_ = true;
  dataNext_ = false;
}

void AttributeController::Out3C0(uint8_t value) {
  if (!dataNext_) {
    index_ = value & 0x1F;
    displayOn_ = (value & kPaletteAddressSource) != 0;
  } else {
    SetRegister(index_, value);
  }
  dataNext_ = !dataNext_;
}

uint8_t AttributeController::DacIndex(uint8_t colour) const {
  const uint8_t palette = regs_[colour & 0x0F];
  const uint8_t select = regs_[kColourSelect];
  if (regs_[kModeControl] & 0x80) {
    return static_cast<uint8_t>((palette & 0x0F) | ((select & 0x0F) << 4));
  }
  return static_cast<uint8_t>((palette & 0x3F) | ((select & 0x0C) << 4));
}

}  // namespace pc::vga
