#include "host/terminal/console_lines.h"

#include <algorithm>

#include "host/terminal/renderer.h"

namespace host::terminal {

std::string ConsoleLines::Write(std::string_view cp437, const GlyphTable& glyphs) {
  // The console's own teletype rules: CR, LF and BS move, BEL is the speaker's, every other byte
  // is a glyph, and the line wraps after column 80.
  std::string out;
  for (char ch : cp437) {
    const uint8_t c = static_cast<uint8_t>(ch);
    switch (c) {
      case '\r':
        out.push_back('\r');
        column_ = 0;
        break;
      case '\n':
        out.push_back('\n');
        lineUsed_ = column_ > 0;
        ++lines_;
        break;
      case '\b':
        if (column_ > 0) {
          out.push_back('\b');
          --column_;
        }
        break;
      case 0x07:
        break;
      default:
        glyphs.Append(out, c);
        lineUsed_ = true;
        if (++column_ == Renderer::kColumns) {
          out.append("\r\n", 2);
          column_ = 0;
          lineUsed_ = false;
          ++lines_;
        }
    }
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
