/*
 * Turns 1-based positions into offsets in text memory and writes cells there. The constructor must
 * run first on the machine, since it picks the segment and decides whether writes wait for a
 * retrace. Boxes are built from frames and fills, those from FastWrite, and FastWrite sends each
 * cell through StoreCell, the one place that deals with snow. WriteStringAt stands apart: it goes
 * straight to the colour buffer with no wait.
 */
#include "screen/direct_video.h"

namespace screen {

namespace {

constexpr uint16_t kRowBytes = 160;
constexpr uint16_t kInputStatusColour = 0x3DA;
constexpr uint8_t kStatusDisplayDisabled = 0x01;  // horizontal or vertical blanking
constexpr uint8_t kStatusVerticalRetrace = 0x08;
constexpr size_t kMaxRepeat = 80;

// Column 2, row 3 gives 2 * 160 + 1 * 2 = 322. The largest arguments, 255 and 255, give 41148, so
// from (1, 1) on the result fits 16 bits.
uint16_t CellOffset(uint8_t column, uint8_t row) {
  return static_cast<uint16_t>((row - 1) * kRowBytes + (column - 1) * 2);
}

}  // namespace

void WriteStringAt(pc::Memory& memory, uint8_t column, uint8_t row, uint8_t attribute,
                   std::string_view text) {
  // The colour buffer's segment is B800h; offsets wrap inside it like any real-mode pointer.
  uint16_t offset = CellOffset(column, row);
  for (const char c : text) {
    memory.Write8(pc::ToLinear(kColourSegment, offset), static_cast<uint8_t>(c));
    memory.Write8(pc::ToLinear(kColourSegment, static_cast<uint16_t>(offset + 1)), attribute);
    offset = static_cast<uint16_t>(offset + 2);
  }
}

std::string RepeatChar(uint8_t count, uint8_t character) {
  // Callers pass widths cut to a byte, so -1 arrives as 255 and yields one character.
  const size_t n = count > kMaxRepeat ? 1 : count;
  return std::string(n, static_cast<char>(character));
}

// Values follow the member order of BorderChars: four corners, then horizontal and vertical. The
// codes are code page 437 line characters.
BorderChars BorderCharsOf(BorderStyle style) {
  switch (style) {
    case kBorderBlank:
      return {' ', ' ', ' ', ' ', ' ', ' '};
    case kBorderSingle:
      return {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
    case kBorderDouble:
      return {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};
    case kBorderDoubleSides:
      return {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA};
    case kBorderDoubleTopBottom:
      return {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3};
    default:
      return {style, style, style, style, style, style};
  }
}

DirectVideo::DirectVideo(pc::Machine& machine) : machine_(machine) {
  pc::Registers r;
  r.SetAH(0x0F);  // get current video mode
  machine_.Interrupt(0x10, r);
  if (r.AL() == 7) {
    DisplaySegment = kMonoSegment;
    SnowCheck = false;
  } else {
    DisplaySegment = kColourSegment;
    // Any of these answering means an EGA, VGA or MCGA; the first answer ends the probing.
    auto vga = [&] {
      pc::Registers q;
      q.AX = 0x1C00;  // save/restore video state: buffer size
      q.CX = 0x0007;
      machine_.Interrupt(0x10, q);
      // A BIOS that supports the call echoes the function number in AL.
      return q.AL() == 0x1C;
    };
    auto vgaOrMcga = [&] {
      pc::Registers q;
      q.SetAH(0x12);
      q.SetBL(0x32);  // video addressing
      machine_.Interrupt(0x10, q);
      return q.AL() == 0x12;
    };
    auto ega = [&] {
      pc::Registers q;
      q.SetAH(0x12);
      q.SetBL(0x10);  // EGA information: fills CX
      // The preset value serves as a marker: a BIOS without this function leaves CX alone, so a
      // changed CX means the call was answered.
      q.CX = 0xFFFF;
      machine_.Interrupt(0x10, q);
      return q.CX != 0xFFFF;
    };
    SnowCheck = !(vga() || vgaOrMcga() || ega());
  }
  // Has to follow the branch above, which settles DisplaySegment. FastWrite reads only
  // ActiveScreen, so a later change to DisplaySegment alone does not redirect output.
  ActiveScreen = {DisplaySegment, 0};
}

void DirectVideo::StoreCell(pc::Linear address, uint16_t cell) {
  if (SnowCheck) {
    // Plain colour adapters show snow when memory is written while they read it: write inside a
    // vertical retrace, or at the start of a horizontal one.
    machine_.DisableInterrupts();
    // Interrupts stay off from the polling through the write, so a handler cannot use up the short
    // blanking time in between.
    for (;;) {
      uint8_t status = machine_.In(kInputStatusColour);
      // Tested first because the display-disabled bit is also set during vertical retrace; the
      // other order would keep polling through a usable period.
      if (status & kStatusVerticalRetrace) break;
      if (status & kStatusDisplayDisabled) continue;  // wait for this blanking to end
      // The display is on here, so this catches the very start of the next blanking and leaves the
      // write its full length.
      do {
        status = machine_.In(kInputStatusColour);
      } while (!(status & kStatusDisplayDisabled));
      break;
    }
    machine_.Mem().Write16(address, cell);
    machine_.EnableInterrupts();
  } else {
    machine_.Mem().Write16(address, cell);
  }
}

void DirectVideo::FastWrite(uint8_t column, uint8_t row, uint8_t attribute, std::string_view text) {
  uint16_t offset = static_cast<uint16_t>(ActiveScreen.offset + CellOffset(column, row));
  for (const char c : text) {
    // The character is the low byte, which the little-endian word write puts first: 'A' in
    // attribute 1Fh is 1F41h. Without the cast to uint8_t, a signed character above 7Fh would
    // extend its sign over the attribute.
    StoreCell(pc::ToLinear(ActiveScreen.segment, offset),
              static_cast<uint16_t>(static_cast<uint8_t>(c) | attribute << 8));
    offset = static_cast<uint16_t>(offset + 2);
  }
}

void DirectVideo::FillArea(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t foreground,
                           uint8_t background) {
  // Only the right edge is limited. With x1 = 5 and x2 = 90 the width becomes 80 - 5 + 1 = 76.
  if (x2 > 80) x2 = 80;
  const uint8_t attribute = MakeAttribute(foreground, background);
  // Byte parameters take the low byte of the 16-bit values, as the original calls did.
  const std::string blanks = RepeatChar(static_cast<uint8_t>(x2 - x1 + 1), ' ');
  for (int row = y1; row <= y2; ++row) {
    FastWrite(static_cast<uint8_t>(x1), static_cast<uint8_t>(row), attribute, blanks);
  }
}

void DirectVideo::DrawFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t foreground,
                            uint8_t background, BorderStyle style) {
  const BorderChars b = BorderCharsOf(style);
  const uint8_t attribute = MakeAttribute(foreground, background);
  const auto left = static_cast<uint8_t>(x1);
  const auto right = static_cast<uint8_t>(x2);
  const auto one = [](uint8_t c) { return std::string(1, static_cast<char>(c)); };
  // Covers the columns between the corners: x1 = 10 and x2 = 20 give 9 characters, columns 11 to
  // 19.
  const std::string run = RepeatChar(static_cast<uint8_t>(x2 - x1 - 1), b.horizontal);

  FastWrite(left, static_cast<uint8_t>(y1), attribute, one(b.topLeft));
  FastWrite(static_cast<uint8_t>(x1 + 1), static_cast<uint8_t>(y1), attribute, run);
  FastWrite(right, static_cast<uint8_t>(y1), attribute, one(b.topRight));
  for (int row = y1 + 1; row <= y2 - 1; ++row) {
    FastWrite(left, static_cast<uint8_t>(row), attribute, one(b.vertical));
    FastWrite(right, static_cast<uint8_t>(row), attribute, one(b.vertical));
  }
  FastWrite(left, static_cast<uint8_t>(y2), attribute, one(b.bottomLeft));
  FastWrite(static_cast<uint8_t>(x1 + 1), static_cast<uint8_t>(y2), attribute, run);
  FastWrite(right, static_cast<uint8_t>(y2), attribute, one(b.bottomRight));
}

void DirectVideo::DrawBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t foreground,
                          uint8_t background, BorderStyle style) {
  DrawFrame(x1, y1, x2, y2, foreground, background, style);
  // The inside is one cell smaller on each side. With x2 = x1 + 1 its width is 0, and with y2 = y1
  // + 1 its row loop does not run, so such boxes are just the frame.
  FillArea(static_cast<int16_t>(x1 + 1), static_cast<int16_t>(y1 + 1), static_cast<int16_t>(x2 - 1),
           static_cast<int16_t>(y2 - 1), foreground, background);
}

}  // namespace screen
