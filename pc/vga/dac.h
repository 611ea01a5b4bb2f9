#pragma once
// VGA DAC (colour look-up table): 256 entries of three 6-bit intensities.
// Reference: IBM VGA Technical Reference, "Video DAC Palette" (ports 3C6h-3C9h).

#include <array>
#include <cstdint>

namespace pc::vga {

struct DacEntry {
  uint8_t red = 0, green = 0, blue = 0;  // 0..63 each
  bool operator==(const DacEntry&) const = default;
};

class Dac {
 public:
  Dac();
  // Power-on / mode-set contents: the EGA-compatible 64 colours, then the standard VGA table.
  void LoadStandard();

  // 3C7h write: set the read index; the next three data reads return that entry, then it advances.
  void Out3C7(uint8_t index);
  // 3C8h write: set the write index; the next three data writes fill that entry, then it advances.
  void Out3C8(uint8_t index);
  // 3C9h: data port; the component counter auto-increments red, green, blue, then the entry.
  void Out3C9(uint8_t value);  // only the low six bits are kept
  uint8_t In3C9();
  // 3C7h read: DAC state, 0 after a write-index write, 3 after a read-index write.
  uint8_t In3C7() const { return readMode_ ? 3 : 0; }
  // 3C8h read: the write index.
  uint8_t In3C8() const { return writeIndex_; }
  // 3C6h: pel mask, ANDed with every index before the look-up.
  void Out3C6(uint8_t mask) { pelMask_ = mask; }
  uint8_t In3C6() const { return pelMask_; }

  const DacEntry& Entry(uint8_t index) const { return entries_[index & pelMask_]; }
  std::array<DacEntry, 256>& Entries() { return entries_; }
  const std::array<DacEntry, 256>& Entries() const { return entries_; }

 private:
  std::array<DacEntry, 256> entries_{};
  uint8_t readIndex_ = 0, writeIndex_ = 0;
  uint8_t readComponent_ = 0, writeComponent_ = 0;  // 0 red, 1 green, 2 blue
  bool readMode_ = false;
  uint8_t pelMask_ = 0xFF;
};

// 6-bit DAC intensity to 8 bits, as a DAC's output reaches full scale: 63 -> 255.
constexpr uint8_t Expand6To8(uint8_t v) {
  return static_cast<uint8_t>(((v & 63) << 2) | ((v & 63) >> 4));
}

}  // namespace pc::vga
