#pragma once
// The program's console on the terminal before its first mode set: its lines as ordinary lines in
// the terminal's own colours, where the cursor stands on them, and, once the program changes
// their colours (a palette fade before the first screen), the same lines redrawn in them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal/colours.h"
#include "host/terminal/glyphs.h"
#include "pc/picture.h"

namespace host::terminal {

class ConsoleLines {
 public:
  // The bytes that show `cp437` as the console wrote it.
  std::string Write(std::string_view cp437, const GlyphTable& glyphs);
  // The bytes that redraw the lines in `frame`'s colours on a terminal of `columns` x `rows`;
  // empty when they are drawn in them already (or cannot be redrawn in place).
  std::string Recolour(const pc::Picture& frame, int columns, int rows, const ColourMapper& colours,
                       const GlyphTable& glyphs);
  // Whether the cursor's line has anything on it: what follows starts on a line of its own.
  bool LineBegun() const { return column_ > 0 || lineUsed_; }

 private:
  // Where the terminal's cursor is on its line, as far as the console knows.
  int column_ = 0;
  bool lineUsed_ = false;
  // Lines the console has begun on the terminal (the cursor's line is the last), and the inks
  // they were last drawn in (empty: the terminal's own colours).
  int lines_ = 1;
  std::vector<uint32_t> inks_;
};

}  // namespace host::terminal
