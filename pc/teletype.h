#pragma once
// The teletype rules, in one place for the three writers that follow them: the BIOS's teletype
// output (INT 10h function 0Eh), the console's writes, and a terminal front end that keeps its
// own column while it shows the console as plain lines.

#include <cstdint>

namespace pc {

// A teletype's cursor (0-based). The row has no bottom here: once it passes the last row of its
// window, the writer scrolls and puts it back.
struct TeletypeCursor {
  int column = 0;
  int row = 0;
};

// What one byte is to a teletype.
enum class TeletypeByte : uint8_t {
  Move,   // CR (to the left edge), LF (a row down, same column), BS (a column left, not past the
          // left edge)
  Bell,   // BEL: the cursor stays; the writer sounds the speaker, or not
  Glyph,  // any other byte: drawn in the cell the cursor was on, which then moves a column right,
          // to the left edge of the next row after the right edge
};

// Moves `cursor` as byte `c` moves a teletype writing in columns left..right, and says what the
// byte was.
TeletypeByte Teletype(uint8_t c, TeletypeCursor& cursor, int left, int right);

}  // namespace pc
