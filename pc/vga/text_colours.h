#pragma once
// The 16 text colours a VGA shows after a mode set: the attribute controller's palette registers
// pick them out of the DAC's first 64 entries, which hold the EGA's colours. The DAC and the
// attribute controller load these values, and whatever needs the standard colours without a
// machine (the terminal's nearest-colour match, pictures of screens) takes them from here.

#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/picture.h"
#include "pc/vga/dac.h"

namespace pc::vga {

// DAC entry 0..63 as a mode set loads it: the EGA's 64 colours, rgbRGB bit order (bit 5..0 = r g b
// R G B), where the primary bits give 2/3 intensity (42) and the secondary bits 1/3 (21).
constexpr DacEntry EgaColour(int index) {
  auto level = [index](int primary, int secondary) {
    return static_cast<uint8_t>(((index >> primary) & 1) * 42 + ((index >> secondary) & 1) * 21);
  };
  return {level(2, 5), level(1, 4), level(0, 3)};
}

// Palette registers 0-15 after a mode set: colour 6 is EGA colour 14h (brown rather than dark
// yellow), 8-15 the bright colours 38h-3Fh.
inline constexpr std::array<uint8_t, 16> kMode3Palette = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
};

// Text colour 0..15 (an attribute's nibble) as the DAC puts it out after a mode set, 8 bits a
// channel: 00h, AAh and 55h/FFh for the bright ones.
constexpr Rgb DefaultTextColour(int index) {
  const DacEntry e = EgaColour(kMode3Palette[static_cast<std::size_t>(index & 15)]);
  return {Expand6To8(e.red), Expand6To8(e.green), Expand6To8(e.blue)};
}

}  // namespace pc::vga
