/*
 * Reads, scales and writes DAC entries through the ports. CapturePalette has to run before any
 * fade, because each level is computed from SavedPalette and not from what the DAC holds, so
 * rounding does not build up from step to step.
 */
#include "screen/palette.h"

namespace screen {

namespace {

constexpr uint16_t kDacReadIndex = 0x3C7;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr int kDacBytes = 256 * 3;

// Truncates: 42 at level 31 is 1302 / 63 = 20. At level 63 the value comes back unchanged.
uint8_t Scale(uint8_t value, uint8_t level) {
  return static_cast<uint8_t>(static_cast<uint16_t>(value * level) / Palette::kFullLevel);
}

}  // namespace

void Palette::ReadDacEntry(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue) {
  // One index write serves three data reads, which the DAC hands out as red, green, blue; the
  // order of the reads matters.
  machine_.Out(kDacReadIndex, index);
  red = machine_.In(kDacData);
  green = machine_.In(kDacData);
  blue = machine_.In(kDacData);
}

void Palette::WriteDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  machine_.Out(kDacWriteIndex, index);
  machine_.Out(kDacData, red);
  machine_.Out(kDacData, green);
  machine_.Out(kDacData, blue);
}

void Palette::CapturePalette() {
  for (int i = 0; i < kSavedEntries; ++i) {
    pc::vga::DacEntry& e = SavedPalette[static_cast<size_t>(i)];
    ReadDacEntry(static_cast<uint8_t>(i), e.red, e.green, e.blue);
  }
}

void Palette::SetFadeLevel(uint8_t level) {
  for (int i = 0; i < kSavedEntries; ++i) {
    const pc::vga::DacEntry& e = SavedPalette[static_cast<size_t>(i)];
    WriteDacEntry(static_cast<uint8_t>(i), Scale(e.red, level), Scale(e.green, level),
                  Scale(e.blue, level));
  }
}

void Palette::FadeIn(uint32_t delayMs) {
  for (int level = 0; level <= kFullLevel; ++level) {
    SetFadeLevel(static_cast<uint8_t>(level));
    machine_.Delay(delayMs);
  }
}

void Palette::FadeOut(uint32_t delayMs) {
  // The counter is an int because it must reach -1 to end the loop; an unsigned byte would wrap to
  // 255.
  for (int level = kFullLevel; level >= 0; --level) {
    SetFadeLevel(static_cast<uint8_t>(level));
    machine_.Delay(delayMs);
  }
}

void Palette::BlackoutPalette() {
  machine_.Out(kDacWriteIndex, 0);
  for (int i = 0; i < kDacBytes; ++i) machine_.Out(kDacData, 0);
}

}  // namespace screen
