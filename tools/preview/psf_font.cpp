/*
 * Reads a PSF console font and rearranges its glyphs so that a CP437 code indexes them directly.
 * Load unpacks the file and hands the bytes to Parse, which reads either header version into the
 * same few variables, checks them, builds a map from Unicode to glyph index if there is a table,
 * and then copies 256 glyphs.
 */
#include "tools/preview/psf_font.h"

#include <zlib.h>

#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

namespace tools {

namespace {

uint32_t Little32(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}

// Decodes one UTF-8 sequence at `at`, advancing it; 0xFFFFFFFF for a malformed one.
uint32_t NextUtf8(std::span<const uint8_t> b, size_t& at, size_t end) {
  const uint8_t lead = b[at++];
  int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : 3;
  // The mask keeps the payload bits of the lead byte, 0x0F for a three-byte sequence. E2 94 80
  // starts as 2, becomes 0x94 and ends as 0x2500.
  uint32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
  for (; extra > 0; --extra) {
    if (at >= end) return 0xFFFFFFFF;
    cp = (cp << 6) | (b[at++] & 0x3F);
  }
  return cp;
}

}  // namespace

PsfFont PsfFont::Parse(std::span<const uint8_t> b) {
  size_t count = 0, glyphBytes = 0, headerSize = 0, width = 8, height = 0;
  bool hasTable = false, psf2 = false;
  if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {
    count = (b[2] & 0x01) ? 512 : 256;
    hasTable = (b[2] & 0x06) != 0;
    // Version 1 has no width field: lines are one byte wide, so this byte is both the height and
    // the glyph size, and width keeps its initial 8.
    height = glyphBytes = b[3];
    headerSize = 4;
  } else if (b.size() >= 32 && Little32(b, 0) == 0x864AB572) {
    psf2 = true;
    headerSize = Little32(b, 8);
    hasTable = (Little32(b, 12) & 1) != 0;
    count = Little32(b, 16);
    glyphBytes = Little32(b, 20);
    height = Little32(b, 24);
    width = Little32(b, 28);
  } else {
    throw std::runtime_error("not a PSF font");
  }
  if (width != kWidth || height != kHeight || glyphBytes != kHeight) {
    throw std::runtime_error("font is " + std::to_string(width) + "x" + std::to_string(height) +
                             ", not 8x16");
  }
  // The glyphs must lie wholly inside the file, since the copy at the end does no check of its
  // own. A version 1 font with 256 glyphs needs 4 + 256 * 16 = 4100 bytes.
  const size_t tableStart = headerSize + count * glyphBytes;
  if (count < 256 || tableStart > b.size()) throw std::runtime_error("font is cut short");

  // Unicode code point -> glyph index, from the table after the glyphs.
  std::map<uint32_t, size_t> byUnicode;
  if (hasTable) {
    size_t at = tableStart;
    // Table entries carry no glyph number; their order gives it, so each terminator must be
    // consumed exactly once. A table that ends early leaves the remaining glyphs unmapped.
    for (size_t glyph = 0; glyph < count && at < b.size(); ++glyph) {
      bool sequence = false;  // after a start-of-sequence marker: combining forms, skipped
      while (at < b.size()) {
        if (psf2) {
          if (b[at] == 0xFF) {
            ++at;
            break;
          }
          if (b[at] == 0xFE) {
            ++at;
            sequence = true;
            continue;
          }
          const uint32_t cp = NextUtf8(b, at, b.size());
          // emplace keeps the first glyph that claims a code point; later duplicates are ignored.
          if (!sequence) byUnicode.emplace(cp, glyph);
        } else {
          // Version 1 entries are 16-bit units, so a lone last byte ends the table.
          if (at + 1 >= b.size()) {
            at = b.size();
            break;
          }
          const uint32_t cp = b[at] | uint32_t{b[at + 1]} << 8;
          at += 2;
          if (cp == 0xFFFF) break;
          if (cp == 0xFFFE) {
            sequence = true;
            continue;
          }
          if (!sequence) byUnicode.emplace(cp, glyph);
        }
      }
    }
  }

  PsfFont font;
  for (int code = 0; code < 256; ++code) {
    // Without a table the code itself is the glyph index. With one, this value survives only for
    // code 0 when the table does not map it.
    size_t glyph = static_cast<size_t>(code);
    if (hasTable) {
      const auto it = byUnicode.find(pc::Cp437ToUnicode(static_cast<uint8_t>(code)));
      if (it != byUnicode.end()) {
        glyph = it->second;
      } else if (code != 0) {  // code 0 shows nothing on a VGA whatever the font holds
        throw std::runtime_error("font has no glyph for CP437 code " + std::to_string(code));
      }
    }
    std::memcpy(font.glyphs_[code].data(), b.data() + headerSize + glyph * glyphBytes, kHeight);
  }
  return font;
}

PsfFont PsfFont::Load(const std::filesystem::path& path) {
  // gzread passes uncompressed files through unchanged.
  gzFile file = gzopen(path.string().c_str(), "rb");
  if (file == nullptr) throw std::runtime_error(path.string() + ": cannot open");
  std::vector<uint8_t> bytes;
  uint8_t chunk[16384];
  int n = 0;
  while ((n = gzread(file, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  // The result is saved so the file can be closed before throwing; gzread returns 0 at the end and
  // a negative number on error.
  const bool failed = n < 0;
  gzclose(file);
  if (failed) throw std::runtime_error(path.string() + ": cannot decompress");
  try {
    return Parse(bytes);
  } catch (const std::runtime_error& e) {
    // Parse sees only bytes, so the path is added to its message here.
    throw std::runtime_error(path.string() + ": " + e.what());
  }
}

}  // namespace tools
