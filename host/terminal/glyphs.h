#pragma once
// How a CP437 character reaches the terminal: as UTF-8 (the IBM glyph set, control-code glyphs
// included) or as the raw CP437 byte for terminals that speak code page 437 themselves (BBS
// terminals). Either way the bytes are always printable: no character of screen content can be
// taken by the terminal as a control code.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "host/terminal/raw_writer.h"

namespace host::terminal {

enum class Charset { Utf8, Cp437 };

// CP437 characters that draw nothing: NUL, space and the no-break space.
constexpr bool IsBlankGlyph(uint8_t c) { return c == 0x00 || c == 0x20 || c == 0xFF; }

class GlyphTable {
 public:
  explicit GlyphTable(Charset charset);

  Charset Encoding() const { return charset_; }
  // The bytes that draw CP437 character `c` in one terminal cell.
  std::string_view Bytes(uint8_t c) const { return {entries_[c].bytes, entries_[c].length}; }
  uint8_t Length(uint8_t c) const { return entries_[c].length; }
  void Append(std::string& out, uint8_t c) const {
    out.append(entries_[c].bytes, entries_[c].length);
  }
  void Put(RawWriter& out, uint8_t c) const {
    out.AppendFromFour(entries_[c].bytes, entries_[c].length);
  }

 private:
  struct Entry {
    char bytes[4] = {};
    uint8_t length = 0;
  };
  Charset charset_;
  std::array<Entry, 256> entries_{};
};

// In raw CP437 output the bytes 00h-1Fh and 7Fh would be C0 controls (some of them answer back,
// switch character sets or stop the line), so they are drawn as a look-alike printable CP437
// character instead. Returns `c` itself for every other byte.
uint8_t SafeCp437(uint8_t c);

}  // namespace host::terminal
