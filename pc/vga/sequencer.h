#pragma once
// VGA sequencer: index port 3C4h, data 3C5h. Only the clocking mode matters here.
// Reference: IBM VGA Technical Reference, "Sequencer Registers", clocking mode register 01h:
// bit 0 set = 8-dot characters, clear = 9-dot characters.

#include <array>
#include <cstdint>

namespace pc::vga {

class Sequencer {
 public:
  static constexpr uint8_t kClockingMode = 0x01;

  void LoadMode3() { regs_ = {0x03, 0x00, 0x03, 0x00, 0x02}; }
  void Out3C4(uint8_t index) { index_ = index; }
  uint8_t In3C4() const { return index_; }
  void Out3C5(uint8_t value) {
    if (index_ < regs_.size()) regs_[index_] = value;
  }
  uint8_t In3C5() const { return index_ < regs_.size() ? regs_[index_] : 0; }

  uint8_t CharacterWidth() const { return (regs_[kClockingMode] & 0x01) ? 8 : 9; }

 private:
  std::array<uint8_t, 5> regs_{0x03, 0x00, 0x03, 0x00, 0x02};
  uint8_t index_ = 0;
};

}  // namespace pc::vga
