/*
 * Advances the cursor for one byte and classifies it, leaving drawing, sound and scrolling to the
 * caller.
 */
#include "pc/teletype.h"

namespace pc {

TeletypeByte Teletype(uint8_t c, TeletypeCursor& cursor, int left, int right) {
  switch (c) {
    case 0x0D:
      cursor.column = left;
      return TeletypeByte::Move;
    case 0x0A:
      ++cursor.row;
      return TeletypeByte::Move;
    case 0x08:
      if (cursor.column > left) --cursor.column;
      return TeletypeByte::Move;
    case 0x07:
      return TeletypeByte::Bell;
    default:
      // The glyph belongs in the cell held before this step, so callers copy the cursor first;
      // with right 79, column 79 wraps.
      if (++cursor.column > right) {
        cursor.column = left;
        ++cursor.row;
      }
      return TeletypeByte::Glyph;
  }
}

}  // namespace pc
