#pragma once
// VGA CRT controller: index port 3D4h (3B4h in monochrome addressing), data port one above.
// Reference: IBM VGA Technical Reference, "CRT Controller Registers".

#include <array>
#include <cstdint>

namespace pc::vga {

class Crtc {
 public:
  static constexpr uint8_t kPresetRowScan = 0x08;  // bits 0-4 preset row scan, 5-6 byte panning
  static constexpr uint8_t kMaxScanLine = 0x09;    // bits 0-4 character height - 1
  static constexpr uint8_t kCursorStart = 0x0A;    // bits 0-4 start line, bit 5 cursor off
  static constexpr uint8_t kCursorEnd = 0x0B;      // bits 0-4 end line, bits 5-6 skew
  static constexpr uint8_t kStartAddressHigh = 0x0C;
  static constexpr uint8_t kStartAddressLow = 0x0D;
  static constexpr uint8_t kCursorLocationHigh = 0x0E;
  static constexpr uint8_t kCursorLocationLow = 0x0F;
  static constexpr uint8_t kOffset = 0x13;  // words per row / 2 in text modes
  static constexpr uint8_t kRegisterCount = 0x19;

  // Register values of BIOS mode 3 (80x25, 16-line characters).
  void LoadMode3();

  void OutIndex(uint8_t index) { index_ = index; }
  uint8_t InIndex() const { return index_; }
  void OutData(uint8_t value);
  uint8_t InData() const;

  uint8_t Register(uint8_t index) const { return index < kRegisterCount ? regs_[index] : 0; }
  void SetRegister(uint8_t index, uint8_t value);

  // Decoded fields.
  uint16_t StartAddress() const {
    return static_cast<uint16_t>(regs_[kStartAddressHigh] << 8 | regs_[kStartAddressLow]);
  }
  uint16_t CursorLocation() const {
    return static_cast<uint16_t>(regs_[kCursorLocationHigh] << 8 | regs_[kCursorLocationLow]);
  }
  uint8_t PresetRowScan() const { return regs_[kPresetRowScan] & 0x1F; }
  uint8_t CharacterHeight() const { return static_cast<uint8_t>((regs_[kMaxScanLine] & 0x1F) + 1); }
  uint8_t CursorStartLine() const { return regs_[kCursorStart] & 0x1F; }
  uint8_t CursorEndLine() const { return regs_[kCursorEnd] & 0x1F; }
  bool CursorDisabled() const { return (regs_[kCursorStart] & 0x20) != 0; }

 private:
  std::array<uint8_t, kRegisterCount> regs_{};
  uint8_t index_ = 0;
};

}  // namespace pc::vga
