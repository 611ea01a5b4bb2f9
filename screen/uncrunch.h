#pragma once
// The crunched-screen decoder.

#include <cstddef>
#include <cstdint>
#include <span>

#include "pc/memory.h"
#include "screen/crunched_screen.h"

namespace screen {

// Decodes `source` into `text`, a buffer of (character, attribute) cells of 160 bytes per row,
// starting at byte `offset`. Never writes outside `text`; a stream cut inside a run stops there.
void UncrunchInto(std::span<uint8_t> text, size_t offset, CrunchedScreen source);

// Decodes the first `length` bytes of `source` (at most its size) into the colour text buffer at
// a 1-based row and column.
void UncrunchScreen(pc::Memory& memory, CrunchedScreen source, uint8_t row, uint8_t column,
                    uint16_t length);

}  // namespace screen
