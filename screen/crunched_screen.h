#pragma once
// A crunched screen: a compact byte string of characters and colour codes decoded straight into
// text video memory. No header, no terminator; the length travels beside the bytes.
//
// Byte codes (the decoder starts every call with attribute 0, black on black):
//   00h-0Fh     foreground := the byte (attribute bits 0-3)
//   10h-17h     background := byte - 10h (attribute bits 4-6)
//   18h         line advance: 80 cells below the start of the current line, which is the
//               destination cell's column, not column 1
//   19h n       n + 1 spaces (1..256 cells)
//   1Ah n c     n + 1 copies of character c (the only way to write a character below 20h)
//   1Bh         toggle blink (attribute bit 7)
//   1Ch-1Fh     ignored
//   20h-FFh     one character in the current attribute
// Cells run on linearly through memory: nothing clips at column 80.

#include <cstdint>
#include <span>

namespace screen {

using CrunchedScreen = std::span<const uint8_t>;

// The codes above, for encoders (the art tools) and tests.
namespace crunch {
constexpr uint8_t kLastForeground = 0x0F;
constexpr uint8_t kBackground = 0x10;  // 10h + background 0..7
constexpr uint8_t kLastBackground = 0x17;
constexpr uint8_t kLineAdvance = 0x18;
constexpr uint8_t kSpaceRun = 0x19;
constexpr uint8_t kCharRun = 0x1A;
constexpr uint8_t kBlinkToggle = 0x1B;
constexpr uint8_t kFirstCharacter = 0x20;
constexpr int kMaxRun = 256;  // cells one run code can write
}  // namespace crunch

}  // namespace screen
