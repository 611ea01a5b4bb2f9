/*
 * Decodes the shared index and data port and maps text colours to DAC indices.
 */
#include "pc/vga/attribute.h"

#include <algorithm>
#include <iterator>

#include "pc/vga/text_colours.h"

namespace pc::vga {

void AttributeController::LoadMode3() {
  // Mode control, overscan, colour plane enable, pel panning, colour select.
  static constexpr uint8_t kMode3Controls[kRegisterCount - kModeControl] = {0x0C, 0x00, 0x0F, 0x08,
                                                                            0x00};
  std::copy(kMode3Palette.begin(), kMode3Palette.end(), regs_.begin());
  std::copy(std::begin(kMode3Controls), std::end(kMode3Controls), regs_.begin() + kModeControl);
  displayOn_ = true;
  // The next write to 3C0h is then taken as an index; the index itself is left as it was.
  dataNext_ = false;
}

void AttributeController::Out3C0(uint8_t value) {
  if (!dataNext_) {
    // One write sets both index and display state: 30h selects register 10h with the display on,
    // 10h selects it and blanks the picture.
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
  // With palette value 14h and colour select 06h, the result is 64h when bit 7 is set and 54h when
  // it is clear.
  if (regs_[kModeControl] & 0x80) {
    return static_cast<uint8_t>((palette & 0x0F) | ((select & 0x0F) << 4));
  }
  return static_cast<uint8_t>((palette & 0x3F) | ((select & 0x0C) << 4));
}

}  // namespace pc::vga
