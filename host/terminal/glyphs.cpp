#include "host/terminal/glyphs.h"

#include "pc/charset.h"

namespace host::terminal {

namespace {

// Printable CP437 stand-ins for the glyphs of 00h-1Fh, chosen by shape.
constexpr uint8_t kControlLookAlikes[32] = {
    ' ',  'o', 'O',  'v', 0xFE, '*', '*',  0xF9,  // 00 blank, smileys, suits, bullet
    0xDB, 'o', 0xDB, 'o', '+',  'd', 'd',  '*',   // 08 inverse bullet, circles, notes, sun
    '>',  '<', 0xB3, '!', 'P',  'S', 0xDC, 0xB3,  // 10 pointers, arrows, pilcrow, section
    '^',  'v', '>',  '<', 0xC0, '-', '^',  'v',   // 18 arrows, right angle, triangles
};

}  // namespace

uint8_t SafeCp437(uint8_t c) {
  if (c < 0x20) return kControlLookAlikes[c];
  if (c == 0x7F) return '^';  // the house glyph
  return c;
}

GlyphTable::GlyphTable(Charset charset) : charset_(charset) {
  for (size_t c = 0; c < 256; ++c) {
    Entry& e = entries_[c];
    std::string bytes;
    if (charset == Charset::Cp437) {
      bytes.push_back(static_cast<char>(SafeCp437(static_cast<uint8_t>(c))));
    } else {
      char32_t cp = pc::Cp437ToUnicode(static_cast<uint8_t>(c));
      // C0, DEL and C1 code points would act instead of print.
      if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) cp = U' ';
      pc::AppendUtf8(bytes, cp);
    }
    e.length = static_cast<uint8_t>(bytes.size());
    bytes.copy(e.bytes, bytes.size());
  }
}

}  // namespace host::terminal
