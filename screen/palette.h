#pragma once
// The VGA DAC through its ports: single entries read (3C7h, 3C9h) and written (3C8h, 3C9h), the
// palette saved at start-up, and fades of the 16 text colours between black and that palette.
// In 16-colour text mode the attribute controller maps every text colour into DAC entries 0-63,
// so only those are saved and faded.

#include <array>
#include <cstdint>

#include "pc/machine.h"
#include "pc/vga/dac.h"

namespace screen {

class Palette {
 public:
  static constexpr int kSavedEntries = 64;
  static constexpr uint8_t kFullLevel = 63;

  explicit Palette(pc::Machine& machine) : machine_(machine) {}

  // One DAC entry; intensities are 6-bit (0-63).
  void ReadDacEntry(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue);
  void WriteDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);

  // Entries 0-63 to SavedPalette; done once at start-up, before the text mode is set.
  void CapturePalette();
  // Entries 0-63 := SavedPalette * level / 63 (truncated); level 0 black, 63 the saved palette.
  void SetFadeLevel(uint8_t level);
  // Levels 0, 1, ..., 63 (FadeIn) or 63, ..., 0 (FadeOut), waiting `delayMs` after each.
  void FadeIn(uint32_t delayMs);
  void FadeOut(uint32_t delayMs);
  // All 256 entries black, through the DAC's auto-increment.
  void BlackoutPalette();

  std::array<pc::vga::DacEntry, kSavedEntries> SavedPalette{};

 private:
  pc::Machine& machine_;
};

}  // namespace screen
