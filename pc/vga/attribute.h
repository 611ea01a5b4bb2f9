#pragma once
// VGA attribute controller at port 3C0h (write: index and data through one flip-flop; 3C1h read).
// Reading the input status register (3DAh) puts the flip-flop back to the index state.
// Reference: IBM VGA Technical Reference, "Attribute Controller Registers".

#include <array>
#include <cstdint>

namespace pc::vga {

class AttributeController {
 public:
  static constexpr uint8_t kModeControl = 0x10;  // bit 0 graphics, bit 2 line graphics, bit 3 blink
  static constexpr uint8_t kOverscan = 0x11;
  static constexpr uint8_t kColourPlaneEnable = 0x12;
  static constexpr uint8_t kPelPanning = 0x13;  // bits 0-3 horizontal pel panning
  static constexpr uint8_t kColourSelect = 0x14;
  static constexpr uint8_t kRegisterCount = 0x15;
  static constexpr uint8_t kPaletteAddressSource = 0x20;  // index bit 5: display on

  AttributeController() { LoadMode3(); }
  // Power-on and mode-3 values: palette 0-5, 14h, 7, 38h-3Fh; mode control 0Ch; pel panning 8.
  void LoadMode3();

  void Out3C0(uint8_t value);
  uint8_t In3C0() const {
    return static_cast<uint8_t>(index_ | (displayOn_ ? kPaletteAddressSource : 0));
  }
  uint8_t In3C1() const { return Register(index_); }
  void ResetFlipFlop() { dataNext_ = false; }
  bool FlipFlopAtData() const { return dataNext_; }

  uint8_t Register(uint8_t index) const { return index < kRegisterCount ? regs_[index] : 0; }
  void SetRegister(uint8_t index, uint8_t value) {
    if (index < kRegisterCount) regs_[index] = value;
  }

  bool DisplayOn() const { return displayOn_; }
  bool BlinkEnabled() const { return (regs_[kModeControl] & 0x08) != 0; }
  bool LineGraphics() const { return (regs_[kModeControl] & 0x04) != 0; }
  uint8_t PelPanning() const { return regs_[kPelPanning] & 0x0F; }
  // The DAC index a 4-bit text colour selects: palette register, with bits 6-7 from colour select
  // (and bits 4-5 too when mode control bit 7 asks for it).
  uint8_t DacIndex(uint8_t colour) const;

 private:
  std::array<uint8_t, kRegisterCount> regs_{};
  uint8_t index_ = 0;
  bool dataNext_ = false;
  bool displayOn_ = true;
};

}  // namespace pc::vga
