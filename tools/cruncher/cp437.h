#pragma once
// Code page 437, the character set of the screens, as Unicode.

#include <array>
#include <cstdint>

namespace tools {

// Unicode code point of each CP437 code, with the glyphs of the control codes (0x01 is ☺) and
// 0x7F (⌂) as the VGA draws them.
extern const std::array<uint16_t, 256> kCp437ToUnicode;

}  // namespace tools
