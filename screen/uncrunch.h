#pragma once
// The crunched-screen decoder (format in screen/crunched_screen.h). One pass over the source,
// cells written straight into the destination, no allocation.

#include <cstddef>
#include <cstdint>
#include <span>

#include "pc/memory.h"
#include "screen/crunched_screen.h"

namespace screen {

// Decodes `source` into `text`, a buffer of (character, attribute) cells of 160 bytes per row,
// starting at byte `offset`. Never writes outside `text`; a stream cut inside a run stops there.
// Only whole cells are written: a cell whose two bytes do not both lie inside `text` is skipped,
// and decoding goes on (a later line advance may come back inside). Cells that the stream does not
// reach keep what they held.
void UncrunchInto(std::span<uint8_t> text, size_t offset, CrunchedScreen source);

// Decodes the first `length` bytes of `source` (at most its size) into the colour text buffer at
// a 1-based row and column: byte offset (row - 1) * 160 + (column - 1) * 2 from B8000h. Row 26 is
// the first row below the visible screen. Writes stay inside the 32 KiB colour text window; row
// or column 0 is taken as 1.
void UncrunchScreen(pc::Memory& memory, CrunchedScreen source, uint8_t row, uint8_t column,
                    uint16_t length);

}  // namespace screen
