/*
 * Converts a picture to a flat block of bytes and back. The writer appends the magic, the header
 * fields and then nine bytes per cell; the reader picks the same fields out by fixed offset, so a
 * change of order or width must be made in both. The writer stores values unchecked, while the
 * reader throws std::runtime_error on a wrong size, magic or geometry.
 */
#include "host/web/picture_bytes.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "host/picture/font.h"

namespace host::web {

namespace {

constexpr uint8_t kMagic[] = {'Q', 'V', 'P', '1'};
// Each flag is its own bit so that all five share one byte: a visible cursor in its on phase adds
// 8 + 16 = 24.
enum Flag : uint8_t {
  kLineGraphics = 1,
  kDisplayOn = 2,
  kBlinkVisible = 4,
  kCursorVisible = 8,
  kCursorPhaseOn = 16,
};

// Keeps only the low eight bits, so 300 would be stored as 44.
uint8_t Byte(int value) { return static_cast<uint8_t>(value); }

}  // namespace

std::vector<uint8_t> PictureToBytes(const pc::Picture& p) {
  std::vector<uint8_t> out;
  out.reserve(kPictureBytes);
  out.insert(out.end(), std::begin(kMagic), std::end(kMagic));
  const uint8_t flags = (p.lineGraphics ? kLineGraphics : 0) | (p.displayOn ? kDisplayOn : 0) |
                        (p.blinkVisible ? kBlinkVisible : 0) |
                        (p.cursor.visible ? kCursorVisible : 0) |
                        (p.cursor.phaseOn ? kCursorPhaseOn : 0);
  out.insert(out.end(),
             {Byte(p.rowScan), Byte(p.panPixels), Byte(p.charHeight), Byte(p.charWidth), flags,
              p.videoMode, Byte(p.startAddress & 0xFF), Byte(p.startAddress >> 8)});
  // Lowest byte first: frame 258 is written as 2, 1 and six zeros.
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(p.frame >> (8 * i)));
  // A hidden cursor keeps where the CRT controller points, which may lie far below the picture.
  out.insert(out.end(),
             {Byte(p.cursor.column & 0xFF), Byte(p.cursor.column >> 8), Byte(p.cursor.row & 0xFF),
              Byte(p.cursor.row >> 8), Byte(p.cursor.startLine), Byte(p.cursor.endLine)});
  for (const pc::PictureCell& c : p.cells) {
    out.insert(out.end(), {c.character, c.attribute, c.foreground.r, c.foreground.g, c.foreground.b,
                           c.background.r, c.background.g, c.background.b, Byte(c.blinks ? 1 : 0)});
  }
  return out;
}

pc::Picture PictureFromBytes(std::span<const uint8_t> bytes) {
  // The exact size is settled first, which keeps the fixed offsets below within the span.
  if (bytes.size() != kPictureBytes) {
    throw std::runtime_error("a picture is " + std::to_string(kPictureBytes) + " bytes, not " +
                             std::to_string(bytes.size()));
  }
  if (!std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin())) {
    throw std::runtime_error("not a picture: the bytes do not begin with QVP1");
  }
  pc::Picture p;
  p.rowScan = bytes[4];
  p.panPixels = bytes[5];
  p.charHeight = bytes[6];
  p.charWidth = bytes[7];
  // Bits outside the five flags are ignored.
  const uint8_t flags = bytes[8];
  p.lineGraphics = (flags & kLineGraphics) != 0;
  p.displayOn = (flags & kDisplayOn) != 0;
  p.blinkVisible = (flags & kBlinkVisible) != 0;
  p.cursor.visible = (flags & kCursorVisible) != 0;
  p.cursor.phaseOn = (flags & kCursorPhaseOn) != 0;
  p.videoMode = bytes[9];
  // Low byte first, matching the writer: 0x34 then 0x12 gives 0x1234.
  p.startAddress = static_cast<uint16_t>(bytes[10] | bytes[11] << 8);
  p.frame = 0;
  for (int i = 0; i < 8; ++i) p.frame |= uint64_t{bytes[12 + static_cast<size_t>(i)]} << (8 * i);
  p.cursor.column = bytes[20] | bytes[21] << 8;
  p.cursor.row = bytes[22] | bytes[23] << 8;
  p.cursor.startLine = bytes[24];
  p.cursor.endLine = bytes[25];
  if (p.charWidth != 8 && p.charWidth != 9) {
    throw std::runtime_error("a picture's cells are 8 or 9 dots wide, not " +
                             std::to_string(p.charWidth));
  }
  if (p.charHeight < 1 || p.charHeight > host::picture::VgaFont::kMaxHeight) {
    throw std::runtime_error("a picture's cells are 1 to " +
                             std::to_string(host::picture::VgaFont::kMaxHeight) +
                             " lines high, not " + std::to_string(p.charHeight));
  }
  // Both offsets count from zero, so a cell 16 lines high allows row scans 0 to 15.
  if (p.rowScan >= p.charHeight || p.panPixels >= p.charWidth) {
    throw std::runtime_error("a picture's row scan or pel panning lies outside its cells");
  }
  // The position is checked only for a visible cursor, because the writer stores a hidden one's
  // position even when it is off the picture, and such a picture must still load.
  if (p.cursor.visible &&
      (p.cursor.startLine > p.cursor.endLine || p.cursor.endLine >= p.charHeight ||
       p.cursor.column >= pc::Picture::kStoredColumns ||
       p.cursor.row >= pc::Picture::kStoredRows)) {
    throw std::runtime_error("a picture's visible cursor lies outside the picture");
  }
  size_t at = kPictureHeaderBytes;
  for (pc::PictureCell& c : p.cells) {
    c.character = bytes[at];
    c.attribute = bytes[at + 1];
    c.foreground = {bytes[at + 2], bytes[at + 3], bytes[at + 4]};
    c.background = {bytes[at + 5], bytes[at + 6], bytes[at + 7]};
    // Any nonzero byte counts as blinking, though the writer only produces 0 or 1.
    c.blinks = bytes[at + 8] != 0;
    at += kPictureCellBytes;
  }
  return p;
}

}  // namespace host::web
