#pragma once
// The virtual PC's one megabyte of real-mode address space.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace pc {

// A linear address, 0..FFFFFh.
using Linear = uint32_t;

constexpr Linear kAddressSpace = 0x100000;
constexpr Linear kColourText = 0xB8000;  // colour text buffer, 32 KiB window
constexpr Linear kMonoText = 0xB0000;    // monochrome text buffer
constexpr Linear kTextWindow = 0x8000;   // bytes in one text buffer window

// BIOS data area bytes the program and its probes read.
constexpr Linear kBdaVideoMode = 0x449;    // byte: current video mode
constexpr Linear kBdaColumns = 0x44A;      // word: text columns
constexpr Linear kBdaPageSize = 0x44C;     // word: bytes per video page
constexpr Linear kBdaPageOffset = 0x44E;   // word: start of the active page
constexpr Linear kBdaCursorPos = 0x450;    // 8 words: (column, row) per page
constexpr Linear kBdaCursorShape = 0x460;  // word: end line (low), start line (high)
constexpr Linear kBdaActivePage = 0x462;   // byte
constexpr Linear kBdaCrtcPort = 0x463;     // word: 3D4h colour, 3B4h monochrome
constexpr Linear kBdaModeControl = 0x465;  // byte: CGA mode control value
constexpr Linear kBdaRows = 0x484;         // byte: text rows minus one
constexpr Linear kBdaCharHeight = 0x485;   // word: scan lines per character
constexpr Linear kBdaEgaMisc = 0x487;      // byte
constexpr Linear kBdaVgaFlags = 0x489;     // byte: bit 0 set when a VGA is active

// Interrupt vector table: vector n is offset (word) at 4n, segment (word) at 4n + 2.
constexpr Linear VectorAddress(uint8_t n) { return Linear{n} * 4; }

constexpr Linear ToLinear(uint16_t segment, uint16_t offset) {
  return (Linear{segment} * 16 + offset) & (kAddressSpace - 1);
}

class Memory {
 public:
  Memory();

  uint8_t Read8(Linear a) const { return bytes_[a & kMask]; }
  void Write8(Linear a, uint8_t v) { bytes_[a & kMask] = v; }
  // Little-endian words; a word at FFFFFh wraps to 0 as on an 8086.
  uint16_t Read16(Linear a) const { return static_cast<uint16_t>(Read8(a) | (Read8(a + 1) << 8)); }
  void Write16(Linear a, uint16_t v) {
    Write8(a, static_cast<uint8_t>(v));
    Write8(a + 1, static_cast<uint8_t>(v >> 8));
  }

  // Direct access for block moves. The caller keeps [a, a + n) inside the address space.
  uint8_t* At(Linear a) { return bytes_.get() + (a & kMask); }
  const uint8_t* At(Linear a) const { return bytes_.get() + (a & kMask); }
  std::span<uint8_t> Span(Linear a, size_t n);
  std::span<const uint8_t> Span(Linear a, size_t n) const;

  // Copy between memory and the outside; ranges that run past FFFFFh are clipped.
  void Load(Linear a, std::span<const uint8_t> data);
  void Fill(Linear a, size_t n, uint8_t v);

 private:
  static constexpr Linear kMask = kAddressSpace - 1;
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  // Zeroed by calloc, which takes a block this large straight from the system as untouched zero
  // pages: a page costs a fault only when the program first uses it, not all 256 at start-up.
  std::unique_ptr<uint8_t[], Free> bytes_;
};

}  // namespace pc
