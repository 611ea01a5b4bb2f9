#include "tools/preview/psf_font.h"

#include <zlib.h>

#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

namespace tools {

const std::array<uint16_t, 256> kCp437ToUnicode = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

namespace {

uint32_t Little32(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}

// Decodes one UTF-8 sequence at `at`, advancing it; 0xFFFFFFFF for a malformed one.
uint32_t NextUtf8(std::span<const uint8_t> b, size_t& at, size_t end) {
  const uint8_t lead = b[at++];
  int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : 3;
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
  const size_t tableStart = headerSize + count * glyphBytes;
  if (count < 256 || tableStart > b.size()) throw std::runtime_error("font is cut short");

  // Unicode code point -> glyph index, from the table after the glyphs.
  std::map<uint32_t, size_t> byUnicode;
  if (hasTable) {
    size_t at = tableStart;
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
          if (!sequence) byUnicode.emplace(cp, glyph);
        } else {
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
    size_t glyph = static_cast<size_t>(code);
    if (hasTable) {
      const auto it = byUnicode.find(kCp437ToUnicode[code]);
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
  const bool failed = n < 0;
  gzclose(file);
  if (failed) throw std::runtime_error(path.string() + ": cannot decompress");
  try {
    return Parse(bytes);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(path.string() + ": " + e.what());
  }
}

}  // namespace tools
