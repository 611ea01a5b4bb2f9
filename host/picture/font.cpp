/*
 * Turns the bytes of a console font into 256 glyph bitmaps in code page 437 order. Load reads the
 * file through zlib into memory and passes the bytes to FromPsf, which picks a parser by the
 * leading magic bytes. Either parser fills a RawFont, whose glyphs are still in the file's own
 * order and still lie in the caller's buffer. FromPsf then chooses a glyph for each character, by
 * the font's Unicode table first and by position second, and copies its rows into the VgaFont, so
 * the result no longer depends on that buffer.
 */
#include "host/picture/font.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "pc/charset.h"

namespace host::picture {

namespace {

constexpr uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr uint8_t kPsf1Mode512 = 0x01;
constexpr uint8_t kPsf1ModeHasTable = 0x02;
constexpr uint16_t kPsf1Separator = 0xFFFF;
constexpr uint16_t kPsf1StartSequence = 0xFFFE;

constexpr uint8_t kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint32_t kPsf2HasTable = 0x01;
constexpr uint8_t kPsf2Separator = 0xFF;
constexpr uint8_t kPsf2StartSequence = 0xFE;

// Reads four bytes, lowest first: 20 00 00 00 (hex) gives 32. It checks no bounds, so the caller
// must have made sure that `at + 3` lies inside `b`; ParsePsf2 does so by asking for 32 bytes
// before it reads its last field at 28.
uint32_t Le32(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}

// What a parsed font holds before it is put in CP437 order.
struct RawFont {
  uint32_t count = 0;
  uint32_t height = 0;
  uint32_t bytesPerGlyph = 0;
  // A view into the bytes given to the parser, not a copy: valid only while those bytes live.
  std::span<const uint8_t> glyphs;
  // The single code points each glyph stands for; sequences (combining forms) are left out.
  std::vector<std::vector<char32_t>> codePoints;
  bool hasTable = false;
};

// The glyphs follow a 4-byte header, one byte a dot row. With 256 glyphs of 16 rows they end at 4
// + 256 * 16 = 4100, where the Unicode table starts if the mode byte announces one.
RawFont ParsePsf1(std::span<const uint8_t> b) {
  if (b.size() < 4) throw FontError("truncated PSF header");
  RawFont f;
  f.count = (b[2] & kPsf1Mode512) ? 512 : 256;
  f.height = b[3];
  f.bytesPerGlyph = f.height;
  f.hasTable = (b[2] & kPsf1ModeHasTable) != 0;
  const size_t dataEnd = 4 + size_t{f.count} * f.bytesPerGlyph;
  if (f.height == 0 || b.size() < dataEnd) throw FontError("truncated PSF glyph data");
  f.glyphs = b.subspan(4, dataEnd - 4);
  f.codePoints.resize(f.count);
  if (!f.hasTable) return f;
  size_t at = dataEnd;
  // The table has one list per glyph, in glyph order. A table that ends early is no error: the
  // glyphs it does not reach keep empty lists. Testing `at + 1` keeps the two-byte read below
  // inside the data.
  for (uint32_t g = 0; g < f.count && at + 1 < b.size(); ++g) {
    bool inSequence = false;
    while (at + 1 < b.size()) {
      const uint16_t v = static_cast<uint16_t>(b[at] | b[at + 1] << 8);
      at += 2;
      if (v == kPsf1Separator) break;
      // Once a sequence starts, the rest of this glyph's list is skipped, since the flag is reset
      // only for the next glyph.
      if (v == kPsf1StartSequence) inSequence = true;
      if (!inSequence) f.codePoints[g].push_back(v);
    }
  }
  return f;
}

RawFont ParsePsf2(std::span<const uint8_t> b) {
  if (b.size() < 32) throw FontError("truncated PSF2 header");
  RawFont f;
  const uint32_t headerSize = Le32(b, 8);
  const uint32_t flags = Le32(b, 12);
  f.count = Le32(b, 16);
  f.bytesPerGlyph = Le32(b, 20);
  f.height = Le32(b, 24);
  const uint32_t width = Le32(b, 28);
  if (width != 8) throw FontError("glyphs are " + std::to_string(width) + " dots wide, not 8");
  // At 8 dots wide a row is one byte, so the bytes per glyph must equal the height. The limit on
  // the count also bounds the lists allocated below. A height above what VgaFont can hold passes
  // here and is refused in FromPsf.
  if (f.height == 0 || f.count == 0 || f.count > 65536 || f.bytesPerGlyph != f.height ||
      headerSize < 32) {
    throw FontError("malformed PSF2 header");
  }
  // The glyphs start where the header says it ends, which may be beyond the 32 bytes read here.
  // The sum is made in size_t, so that large 32-bit fields do not wrap round and slip past the
  // size check.
  const size_t dataEnd = size_t{headerSize} + size_t{f.count} * f.bytesPerGlyph;
  if (b.size() < dataEnd) throw FontError("truncated PSF2 glyph data");
  f.glyphs = b.subspan(headerSize, dataEnd - headerSize);
  f.hasTable = (flags & kPsf2HasTable) != 0;
  f.codePoints.resize(f.count);
  if (!f.hasTable) return f;
  const std::string_view text(reinterpret_cast<const char*>(b.data()), b.size());
  size_t at = dataEnd;
  for (uint32_t g = 0; g < f.count && at < b.size(); ++g) {
    bool inSequence = false;
    while (at < b.size()) {
      // The two marker bytes never occur in UTF-8 text, so they can be tested before decoding.
      if (b[at] == kPsf2Separator) {
        ++at;
        break;
      }
      if (b[at] == kPsf2StartSequence) {
        inSequence = true;
        ++at;
        continue;
      }
      // A malformed byte is skipped.
      const auto cp = pc::DecodeUtf8(text, at);
      // Code points inside a sequence are decoded too, because decoding is what moves `at` past
      // them; they are just not kept.
      if (cp && !inSequence) f.codePoints[g].push_back(*cp);
    }
  }
  return f;
}

bool Names(const RawFont& f, uint32_t glyph, char32_t cp) {
  const auto& list = f.codePoints[glyph];
  return std::find(list.begin(), list.end(), cp) != list.end();
}

}  // namespace

std::filesystem::path VgaFont::DefaultPath() {
  return "/usr/share/consolefonts/default8x16.psf.gz";
}

VgaFont VgaFont::FromPsf(std::span<const uint8_t> bytes) {
  RawFont raw;
  if (bytes.size() >= 2 && std::equal(kPsf1Magic, kPsf1Magic + 2, bytes.begin())) {
    raw = ParsePsf1(bytes);
  } else if (bytes.size() >= 4 && std::equal(kPsf2Magic, kPsf2Magic + 4, bytes.begin())) {
    raw = ParsePsf2(bytes);
  } else {
    throw FontError("not a PC Screen Font (PSF) file");
  }
  // Each glyph is copied into a fixed array of kMaxHeight rows, so a taller one must be refused
  // before the copy.
  if (raw.height > static_cast<uint32_t>(kMaxHeight)) {
    throw FontError("glyphs are " + std::to_string(raw.height) + " lines high, more than 32");
  }

  VgaFont font;
  font.height_ = static_cast<int>(raw.height);
  for (int c = 0; c < kGlyphs; ++c) {
    std::optional<uint32_t> glyph;
    if (raw.hasTable) {
      // Character 0 shows as blank on a VGA; its Unicode stand-in is the space.
      const char32_t cp = pc::Cp437ToUnicode(static_cast<uint8_t>(c));
      // A font in CP437 order names the character at its own index; prefer that glyph when the
      // same code point is listed twice.
      if (static_cast<uint32_t>(c) < raw.count && Names(raw, static_cast<uint32_t>(c), cp)) {
        // The glyph at the character's own index wins if the table names the code point there;
        // otherwise the first glyph that names it is taken. Character 0, looked up as a space,
        // thus gets glyph 32 in a font that lists the space only there.
        glyph = static_cast<uint32_t>(c);
      } else {
        for (uint32_t g = 0; g < raw.count && !glyph; ++g) {
          if (Names(raw, g, cp)) glyph = g;
        }
      }
      if (!glyph) font.unmapped_.push_back(static_cast<uint8_t>(c));
    }
    // Reached without a match either because the font has no table or because the table lacks the
    // character; only the second case was noted in `unmapped_`.
    if (!glyph && static_cast<uint32_t>(c) < raw.count) glyph = static_cast<uint32_t>(c);
    // A font with fewer glyphs than this index leaves the character blank, as `glyphs_` starts out
    // zeroed.
    if (!glyph) continue;
    const auto rows = raw.glyphs.subspan(size_t{*glyph} * raw.bytesPerGlyph, raw.height);
    std::copy(rows.begin(), rows.end(), font.glyphs_[static_cast<size_t>(c)].begin());
  }
  return font;
}

VgaFont VgaFont::Load(const std::filesystem::path& path) {
  const std::string where = path.string();
  const std::string package =
      " (the VGA font comes with the Debian package console-data: apt-get install console-data)";
  // Added to errors about a file that exists but cannot be used, and only for the default path:
  // installing the package would not mend a font the user chose.
  const std::string hint = path == DefaultPath() ? package : "";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    throw FontError("cannot read the console font " + where + ": no such file" + package);
  }
  // gzread passes an uncompressed file through unchanged.
  gzFile in = gzopen(where.c_str(), "rb");
  if (!in) {
    throw FontError("cannot read the console font " + where + ": " + std::strerror(errno) + hint);
  }
  std::vector<uint8_t> bytes;
  uint8_t buffer[16384];
  int got = 0;
  while ((got = gzread(in, buffer, sizeof buffer)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + got);
  // The result is kept so that the file is closed before the error is thrown.
  const bool failed = got < 0;
  gzclose(in);
  if (failed) throw FontError("cannot read the console font " + where + ": corrupt gzip data");
  try {
    return FromPsf(bytes);
  } catch (const FontError& e) {
    // Rethrown with the path, which FromPsf does not know.
    throw FontError("cannot use the console font " + where + ": " + e.what() + hint);
  }
}

}  // namespace host::picture
