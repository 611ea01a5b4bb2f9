#include "host/terminal/console_lines.h"

#include <algorithm>

#include "host/terminal/renderer.h"
#include "pc/teletype.h"

namespace host::terminal {

std::string ConsoleLines::Write(std::string_view cp437, const GlyphTable& glyphs) {
  // The console's own teletype rules, followed on the terminal: a move is passed on when it
  // moves, BEL is the speaker's, and a glyph that wraps after column 80 is followed by CR LF.
  std::string out;
  for (char ch : cp437) {
    const uint8_t c = static_cast<uint8_t>(ch);
    const pc::TeletypeCursor was{column_, lines_};
    pc::TeletypeCursor now = was;
    switch (pc::Teletype(c, now, 0, Renderer::kColumns - 1)) {
      case pc::TeletypeByte::Move:
        if (c != '\b' || now.column != was.column) out.push_back(ch);
        if (c == '\n') lineUsed_ = was.column > 0;
        break;
      case pc::TeletypeByte::Bell:
        break;
      case pc::TeletypeByte::Glyph:
        glyphs.Append(out, c);
        lineUsed_ = now.row == was.row;
        if (now.row != was.row) out.append("\r\n", 2);
        break;
    }
    column_ = now.column;
    lines_ = now.row;
  }
  // What was written is in the terminal's own colours (every redraw ends with the pen reset): if
  // the lines have been recoloured, the next look redraws them all.
  if (!out.empty() && !inks_.empty()) inks_.assign(1, kUnknownColour);
  return out;
}

std::string ConsoleLines::Recolour(const pc::Picture& frame, int columns, int rows,
                                   const ColourMapper& colours, const GlyphTable& glyphs) {
  // Only lines the terminal still shows whole and in place can be redrawn: at least 80 columns
  // (no wrapping of their own), no more lines than it has rows. Mono terminals keep their own
  // colours: a fade in bold and plain would not read as one.
  if (!frame.displayOn) return {};
  if (columns < Renderer::kColumns || colours.Mode() == ColourMode::Monochrome) return {};
  const int last = std::clamp(frame.cursor.row, 0, Renderer::kRows - 1);
  const int count = std::min({lines_, last + 1, std::max(rows, 1)});
  const int first = last - count + 1;

  // Ink of each cell as this terminal shows it; all in the standard palette's colours means the
  // terminal's own colours are right.
  std::vector<uint32_t> inks;
  inks.reserve(static_cast<size_t>(count) * Renderer::kColumns);
  bool standard = true;
  for (int y = first; y <= last; ++y) {
    for (int x = 0; x < Renderer::kColumns; ++x) {
      const pc::PictureCell& cell = frame.At(x, y);
      bool visible = true;
      inks.push_back(colours.Map(cell.foreground, cell.background, visible).ink);
      standard = standard && cell.foreground == VgaRgb(cell.attribute & 0x0F);
    }
  }
  if (standard && inks_.empty()) return {};
  if (standard) inks.clear();
  if (inks == inks_) return {};

  // Up to the first line, each line redrawn as far as its last glyph, back to where the console
  // left the cursor. Blanks keep the terminal's background.
  std::string out = "\r";
  if (count > 1) {
    out += "\x1b[";
    AppendDecimal(out, static_cast<unsigned>(count - 1));
    out += 'A';
  }
  Pen pen{kUnknownColour, kUnknownColour};
  for (int y = first; y <= last; ++y) {
    int end = Renderer::kColumns;
    while (end > 0 && IsBlankGlyph(frame.At(end - 1, y).character)) --end;
    for (int x = 0; x < end; ++x) {
      const pc::PictureCell& cell = frame.At(x, y);
      const size_t at =
          static_cast<size_t>(y - first) * Renderer::kColumns + static_cast<size_t>(x);
      const uint32_t ink = inks.empty() ? kDefaultColour : inks[at];
      if (!IsBlankGlyph(cell.character)) colours.Transition(out, pen, {ink, kDefaultColour});
      glyphs.Append(out, cell.character);
    }
    out += y < last ? "\r\n" : "\r";
  }
  colours.Transition(out, pen, {kDefaultColour, kDefaultColour});
  if (column_ > 0) {
    out += "\x1b[";
    AppendDecimal(out, static_cast<unsigned>(column_));
    out += 'C';
  }
  inks_ = std::move(inks);
  return out;
}

}  // namespace host::terminal
