// The video BIOS (INT 10h) of the virtual PC: one function per service, on the BIOS data area
// and the VGA's registers.

#include <algorithm>

#include "pc/machine.h"
#include "pc/teletype.h"

namespace pc {

namespace {

Linear TextBase(uint8_t mode) { return mode == 7 ? kMonoText : kColourText; }

// VGA BIOS cursor emulation: shapes given for 8-line CGA cells are scaled to 16-line cells, so
// that the usual 6-7 underline lands on lines 13-14 and 4-7 becomes the lower half.
void EmulateCursor(uint8_t& start, uint8_t& end, uint8_t height) {
  if ((start & 0x20) || height <= 8 || start > 7 || end > 7 || start > end) return;
  if (end == 7) {
    end = static_cast<uint8_t>(height - 2);
    start = start >= 6 ? static_cast<uint8_t>(height - 3) : static_cast<uint8_t>(start * 2);
  } else {
    start = static_cast<uint8_t>(start * 2);
    end = static_cast<uint8_t>(end * 2 + 1);
  }
}

}  // namespace

void Machine::SetCursorShape(uint8_t start, uint8_t end) {
  memory_.Write16(kBdaCursorShape, static_cast<uint16_t>(start << 8 | end));
  uint8_t s = start & 0x3F, e = end & 0x1F;
  EmulateCursor(s, e, memory_.Read8(kBdaCharHeight));
  vga_.CrtController().SetRegister(vga::Crtc::kCursorStart, s);
  vga_.CrtController().SetRegister(vga::Crtc::kCursorEnd, e);
}

void Machine::SetCursorPosition(uint8_t page, uint8_t column, uint8_t row) {
  page &= 7;
  memory_.Write8(kBdaCursorPos + page * 2, column);
  memory_.Write8(kBdaCursorPos + page * 2 + 1, row);
  if (page == memory_.Read8(kBdaActivePage)) {
    const uint16_t location =
        static_cast<uint16_t>(memory_.Read16(kBdaPageOffset) / 2 + row * 80 + column);
    vga_.CrtController().SetRegister(vga::Crtc::kCursorLocationHigh,
                                     static_cast<uint8_t>(location >> 8));
    vga_.CrtController().SetRegister(vga::Crtc::kCursorLocationLow, static_cast<uint8_t>(location));
  }
}

void Machine::SetMode(uint8_t mode) {
  const bool keepMemory = mode & 0x80;
  mode &= 0x7F;
  if (mode != 7) mode = 3;  // the text modes this machine offers; others fall back to 80x25 colour
  const Linear base = TextBase(mode);
  if (!keepMemory) {
    for (Linear a = base; a < base + kTextWindow; a += 2) memory_.Write16(a, 0x0720);
  }
  vga_.LoadTextMode(mode);
  memory_.Write8(kBdaVideoMode, mode);
  memory_.Write16(kBdaColumns, 80);
  memory_.Write16(kBdaPageSize, 0x1000);
  memory_.Write16(kBdaPageOffset, 0);
  for (Linear i = 0; i < 16; ++i) memory_.Write8(kBdaCursorPos + i, 0);
  memory_.Write8(kBdaActivePage, 0);
  memory_.Write16(kBdaCrtcPort, mode == 7 ? 0x3B4 : 0x3D4);
  memory_.Write8(kBdaModeControl, 0x29);
  memory_.Write8(kBdaRows, 24);
  memory_.Write16(kBdaCharHeight, 16);
  memory_.Write8(kBdaEgaMisc, 0x60);
  memory_.Write8(kBdaVgaFlags, 0x11);
  SetCursorShape(mode == 7 ? 0x0B : 0x06, mode == 7 ? 0x0C : 0x07);
  SetCursorPosition(0, 0, 0);
  ++modeSets_;
}

Linear Machine::CellAddress(uint8_t column, uint8_t row) const {
  return TextBase(VideoMode()) + static_cast<Linear>(row * 80 + column) * 2;
}

TeletypeCursor Machine::PageCursor(uint8_t page) const {
  page &= 7;
  return {memory_.Read8(kBdaCursorPos + page * 2), memory_.Read8(kBdaCursorPos + page * 2 + 1)};
}

void Machine::ScrollWindow(bool up, uint8_t lines, uint8_t blank, uint8_t top, uint8_t left,
                           uint8_t bottom, uint8_t right) {
  bottom = std::min<uint8_t>(bottom, 24);
  right = std::min<uint8_t>(right, 79);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  const int count = lines == 0 || lines > height ? height : lines;
  for (int i = 0; i < height; ++i) {
    const int row = up ? top + i : bottom - i;
    const int from = up ? row + count : row - count;
    for (uint8_t column = left; column <= right; ++column) {
      const Linear cell = CellAddress(column, static_cast<uint8_t>(row));
      memory_.Write16(cell, i < height - count
                                ? memory_.Read16(CellAddress(column, static_cast<uint8_t>(from)))
                                : static_cast<uint16_t>(blank << 8 | 0x20));
    }
  }
}

void Machine::WriteCells(uint8_t page, uint8_t c, std::optional<uint8_t> attribute,
                         uint16_t count) {
  const TeletypeCursor cursor = PageCursor(page);
  Linear at = CellAddress(static_cast<uint8_t>(cursor.column), static_cast<uint8_t>(cursor.row));
  for (int i = 0; i < count; ++i, at += 2) {
    memory_.Write8(at, c);
    if (attribute) memory_.Write8(at + 1, *attribute);
  }
}

void Machine::TeletypeOutput(uint8_t c) {
  TeletypeCursor cursor = PageCursor(0);
  const TeletypeCursor cell = cursor;
  if (Teletype(c, cursor, 0, 79) == TeletypeByte::Glyph) {
    memory_.Write8(CellAddress(static_cast<uint8_t>(cell.column), static_cast<uint8_t>(cell.row)),
                   c);
  }
  if (cursor.row >
      24) {  // up a line, the new one blank in the attribute of the bottom row's first cell
    ScrollWindow(true, 1, memory_.Read8(CellAddress(0, 24) + 1), 0, 0, 24, 79);
    cursor.row = 24;
  }
  SetCursorPosition(0, static_cast<uint8_t>(cursor.column), static_cast<uint8_t>(cursor.row));
}

void Machine::PaletteService(Registers& r) {
  switch (r.AL()) {
    case 0x00:  // set one palette register
      vga_.Attributes().SetRegister(r.BL() & 0x0F, r.BH());
      return;
    case 0x03: {  // blink (BL 1) or bright backgrounds (BL 0)
      auto& ac = vga_.Attributes();
      const uint8_t mc = ac.Register(vga::AttributeController::kModeControl);
      ac.SetRegister(vga::AttributeController::kModeControl,
                     static_cast<uint8_t>(r.BL() ? mc | 0x08 : mc & ~0x08));
      return;
    }
    case 0x10:  // set one DAC entry
      vga_.DacUnit().Entries()[r.BL()] = {static_cast<uint8_t>(r.DH() & 63),
                                          static_cast<uint8_t>(r.CH() & 63),
                                          static_cast<uint8_t>(r.CL() & 63)};
      return;
    case 0x15: {  // read one DAC entry
      const auto& e = vga_.DacUnit().Entries()[r.BL()];
      r.SetDH(e.red);
      r.SetCH(e.green);
      r.SetCL(e.blue);
      return;
    }
    default:
      return;
  }
}

void Machine::AdapterInformation(Registers& r) {
  if (r.AH() == 0x12 && r.BL() == 0x10) {  // EGA information: colour, 256 KiB, switch settings
    r.BX = 0x0003;
    r.CX = 0x0009;
  } else if (r.AH() == 0x12 && r.BL() == 0x32) {  // video addressing: supported
    r.SetAL(0x12);
  } else if (r.AH() == 0x1A && r.AL() == 0x00) {  // display combination: VGA, colour analog display
    r.SetAL(0x1A);
    r.BX = 0x0008;
  } else if (r.AH() == 0x1C && r.AL() == 0x00) {  // state buffer size in 64-byte blocks
    r.SetAL(0x1C);
    r.BX = 0x000D;
  }
}

void Machine::VideoInterrupt(Registers& r) {
  switch (r.AH()) {
    case 0x00:
      SetMode(r.AL());
      return;
    case 0x01:
      SetCursorShape(r.CH(), r.CL());
      return;
    case 0x02:
      SetCursorPosition(r.BH(), r.DL(), r.DH());
      return;
    case 0x03: {
      const TeletypeCursor cursor = PageCursor(r.BH());
      r.SetDL(static_cast<uint8_t>(cursor.column));
      r.SetDH(static_cast<uint8_t>(cursor.row));
      r.CX = memory_.Read16(kBdaCursorShape);
      return;
    }
    case 0x05:
      memory_.Write8(kBdaActivePage, r.AL() & 7);
      return;
    case 0x06:  // scroll the window CH,CL - DH,DL up (06h) or down (07h) by AL lines
    case 0x07:
      ScrollWindow(r.AH() == 0x06, r.AL(), r.BH(), r.CH(), r.CL(), r.DH(), r.DL());
      return;
    case 0x08: {
      const TeletypeCursor cursor = PageCursor(r.BH());
      r.AX = memory_.Read16(
          CellAddress(static_cast<uint8_t>(cursor.column), static_cast<uint8_t>(cursor.row)));
      return;
    }
    case 0x09:  // character and attribute, or (0Ah) character alone, CX times at the cursor
    case 0x0A:
      WriteCells(r.BH(), r.AL(), r.AH() == 0x09 ? std::optional<uint8_t>(r.BL()) : std::nullopt,
                 r.CX);
      return;
    case 0x0E:  // teletype in the cell's existing attribute
      TeletypeOutput(r.AL());
      return;
    case 0x0F:
      r.SetAL(VideoMode());
      r.SetAH(80);
      r.SetBH(memory_.Read8(kBdaActivePage));
      return;
    case 0x10:
      PaletteService(r);
      return;
    case 0x12:
    case 0x1A:
    case 0x1C:
      AdapterInformation(r);
      return;
    default:
      return;
  }
}

}  // namespace pc
