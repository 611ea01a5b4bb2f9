// The screen decoder on arbitrary streams, destinations and lengths: it must never write outside
// the text window it was given, nor read past its source.

#include <cstdint>
#include <cstring>
#include <vector>

#include "pc/memory.h"
#include "screen/uncrunch.h"

namespace {
pc::Memory& SharedMemory() {
  static auto* memory = new pc::Memory();
  return *memory;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint8_t row = data[0];
  const uint8_t column = data[1];
  const uint16_t length = static_cast<uint16_t>(data[2] | data[3] << 8);
  // The source is copied to its own allocation so that a read past it is caught.
  std::vector<uint8_t> source(data + 4, data + size);
  pc::Memory& memory = SharedMemory();
  // Guard bytes on both sides of the colour text window.
  memory.Fill(pc::kColourText - 16, 16, 0xA5);
  memory.Fill(pc::kColourText + pc::kTextWindow, 16, 0x5A);
  screen::UncrunchScreen(memory, source, row, column, length);
  for (pc::Linear i = 0; i < 16; ++i) {
    if (memory.Read8(pc::kColourText - 16 + i) != 0xA5) __builtin_trap();
    if (memory.Read8(pc::kColourText + pc::kTextWindow + i) != 0x5A) __builtin_trap();
  }
  // And the span form, into a small buffer of its own.
  std::vector<uint8_t> text(4000);
  screen::UncrunchInto(text, (row * 160u + column * 2u) % 4000, source);
  return 0;
}
