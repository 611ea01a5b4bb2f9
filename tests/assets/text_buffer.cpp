/*
 * Draws crunched screens into an array of character and attribute byte pairs and reads cells back
 * as UTF-8. Decoding by name looks up the screen and its place, then goes through the positional
 * form, which runs the decoder from that cell's byte offset. Both reading text and converting
 * UTF-8 to CP437 rest on FromCp437, so the two directions agree.
 */
#include "tests/assets/text_buffer.h"

#include <stdexcept>

#include "pc/charset.h"
#include "screen/uncrunch.h"

namespace assets {

void TextBuffer::Decode(screen::CrunchedScreen screen, int row, int column) {
  screen::UncrunchInto(bytes_, Offset(column, row), screen);
}

void TextBuffer::Decode(std::string_view name) {
  const ScreenResource& r = Resource(name);
  Decode(r.bytes, r.row, r.column);
}

std::string TextBuffer::Text(int column, int row, int length) const {
  std::string out;
  for (int c = column; c < column + length; ++c)
    out += FromCp437(Char(c, row) ? Char(c, row) : ' ');
  return out;
}

const ScreenResource& Resource(std::string_view name) {
  for (const auto& r : ScreenResources()) {
    if (r.name == name) return r;
  }
  throw std::invalid_argument("no screen resource " + std::string(name));
}

std::string FromCp437(uint8_t code) {
  std::string out;
  pc::AppendUtf8(out, code == 0 ? U'\0' : pc::Cp437ToUnicode(code));
  return out;
}

std::string ToCp437(std::string_view utf8) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    // Find the longest CP437 code whose UTF-8 form starts here.
    bool found = false;
    for (int code = 0x20; code < 256 && !found; ++code) {
      const std::string form = FromCp437(static_cast<uint8_t>(code));
      // Near the end of the text substr returns a shorter piece, which then simply compares
      // unequal.
      if (utf8.substr(i, form.size()) == form) {
        out += static_cast<char>(code);
        i += form.size();
        // Ends the search at once: i has moved on, and further codes would be matched against the
        // next character.
        found = true;
      }
    }
    if (!found) throw std::invalid_argument("no CP437 code for text at byte " + std::to_string(i));
  }
  return out;
}

}  // namespace assets
