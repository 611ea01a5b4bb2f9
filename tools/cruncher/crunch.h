#pragma once
// The cruncher: a rectangle of cells to the crunched screen format the program decodes.
//
// Byte codes: 00h-0Fh set the foreground, 10h-17h the background, 18h advances to the next line
// (the line start moves one row down; the decoder keeps the destination column as left margin),
// 19h n writes n+1 spaces, 1Ah n c writes n+1 copies of c, 1Bh toggles blink, 1Ch-1Fh are
// ignored, 20h-FFh write themselves. The decoder starts in attribute 0 (black on black).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/cruncher/cell_grid.h"

namespace tools {

// How rows are joined. A rectangle narrower than the screen needs a line advance after each
// row. A full-width one is decoded at column 1, where the cell after column 80 is column 1 of the
// next row, so its rows can run on as one stream and runs of blanks may cross row ends.
enum class RowJoin { kLineAdvance, kRunOn };

// Crunches `region` of `grid`, cells in reading order, with the shortest codes: a colour code
// only where the colour changes, 19h/1Ah runs where they are shorter than the characters
// themselves (a run of 257 or more is split). With kLineAdvance an 18h stands between rows; with
// kRunOn there is none. Characters below 20h are written as 1Ah runs.
std::vector<uint8_t> Crunch(const CellGrid& grid, const Region& region, RowJoin join);

RowJoin JoinFor(const Region& region);

// Brings a crunched stream to exactly `length` bytes ending in `trailingAdvances` line advances:
// ignored codes (1Fh) go after the last cell, then the advances, which write nothing after the
// last row. Returns an empty string on success, or why it cannot be done.
std::string PadTo(std::vector<uint8_t>& bytes, size_t length, int trailingAdvances);

}  // namespace tools
