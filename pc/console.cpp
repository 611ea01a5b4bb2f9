/*
 * Turns console calls into BIOS video and keyboard interrupts on the machine, while glyphs go
 * straight into text memory. No cursor position is kept here: each operation that needs it asks
 * the BIOS, so moves made elsewhere are respected. The window corners and TextAttr shape output,
 * clearing and scrolling alike, and a scan code owed to the caller links one key read to the next.
 */
#include "pc/console.h"

#include "pc/machine.h"
#include "pc/teletype.h"

namespace pc {

namespace {

struct CursorPlace {
  uint8_t column, row;
};

CursorPlace ReadCursor(Machine& m) {
  Registers r;
  r.AX = 0x0300;
  m.Interrupt(0x10, r);
  return {r.DL(), r.DH()};
}

void PlaceCursor(Machine& m, uint8_t column, uint8_t row) {
  Registers r;
  r.AX = 0x0200;
  r.DX = static_cast<uint16_t>(row << 8 | column);
  m.Interrupt(0x10, r);
}

}  // namespace

// AL = 1 scrolls by one row; BH gives the attribute of the blank row that appears.
void Console::ScrollWindowUp() {
  Registers r;
  r.AX = 0x0601;
  r.BX = static_cast<uint16_t>(TextAttr << 8);
  r.CX = static_cast<uint16_t>(WindowTop << 8 | WindowLeft);
  r.DX = static_cast<uint16_t>(WindowBottom << 8 | WindowRight);
  machine_.Interrupt(0x10, r);
}

// Works on a local copy of the cursor and stores it once at the end, so the BIOS cursor stays put
// during a bell's delay. Empty text returns before the observers are called.
void Console::Write(std::string_view text) {
  if (text.empty()) return;
  const auto [column, row] = ReadCursor(machine_);
  TeletypeCursor cursor{column, row};
  const Linear base = machine_.VideoMode() == 7 ? kMonoText : kColourText;
  for (char ch : text) {
    const uint8_t c = static_cast<uint8_t>(ch);
    const TeletypeCursor cell = cursor;
    switch (Teletype(c, cursor, WindowLeft, WindowRight)) {
      case TeletypeByte::Bell:
        Sound(800);
        Delay(100);
        NoSound();
        break;
      case TeletypeByte::Glyph: {
        // Two bytes per cell, character then attribute, 80 cells per row: row 24, column 79 is
        // offset (24 * 80 + 79) * 2 = 3998.
        const Linear at = base + static_cast<Linear>(cell.row * 80 + cell.column) * 2;
        machine_.Mem().Write8(at, c);
        machine_.Mem().Write8(at + 1, TextAttr);
        break;
      }
      case TeletypeByte::Move:
        break;
    }
    if (cursor.row > WindowBottom) {
      ScrollWindowUp();
      cursor.row = WindowBottom;
    }
  }
  PlaceCursor(machine_, static_cast<uint8_t>(cursor.column), static_cast<uint8_t>(cursor.row));
  for (const auto& observer : hooks_.writeObservers) observer(text);
}

void Console::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void Console::WriteChar(uint8_t c) {
  const char ch = static_cast<char>(c);
  Write(std::string_view(&ch, 1));
}

uint8_t Console::ReadKey() {
  if (pendingScan_ >= 0) {
    const uint8_t scan = static_cast<uint8_t>(pendingScan_);
    pendingScan_ = -1;
    return scan;
  }
  Registers r;
  r.AX = 0x0000;
  machine_.Interrupt(0x16, r);
  // F1 arrives as AL = 0, AH = 59: this call returns 0 and the next one 59, without another
  // interrupt.
  if (r.AL() == 0) pendingScan_ = r.AH();
  return r.AL();
}

bool Console::KeyPressed() {
  if (pendingScan_ >= 0) return true;
  Registers r;
  r.AX = 0x0100;
  machine_.Interrupt(0x16, r);
  return !r.Zero;
}

void Console::DiscardTypeAhead() {
  // Held input is dropped first, so it cannot refill the buffer while the loop empties it.
  for (const auto& discard : hooks_.typeAheadDiscarded) discard();
  while (KeyPressed()) ReadKey();  // an extended key's scan code goes too
}

void Console::Delay(uint32_t milliseconds) { machine_.Delay(milliseconds); }

void Console::ClrScr() {
  // AL = 0 blanks the whole window instead of scrolling it.
  Registers r;
  r.AX = 0x0600;
  r.BX = static_cast<uint16_t>(TextAttr << 8);
  r.CX = static_cast<uint16_t>(WindowTop << 8 | WindowLeft);
  r.DX = static_cast<uint16_t>(WindowBottom << 8 | WindowRight);
  machine_.Interrupt(0x10, r);
  PlaceCursor(machine_, WindowLeft, WindowTop);
}

void Console::TextMode(uint8_t mode) {
  Registers r;
  r.AX = mode;
  machine_.Interrupt(0x10, r);
  WindowLeft = 0;
  WindowTop = 0;
  WindowRight = 79;
  WindowBottom = 24;
  TextAttr = 0x07;
  pendingScan_ = -1;
}

void Console::GotoXY(uint8_t column, uint8_t row) {
  // Computed as int: in a byte, column 250 with WindowLeft 10 would wrap to 3 and pass the edge
  // test.
  const int x = column - 1 + WindowLeft, y = row - 1 + WindowTop;
  if (column < 1 || row < 1 || x > WindowRight || y > WindowBottom) return;
  PlaceCursor(machine_, static_cast<uint8_t>(x), static_cast<uint8_t>(y));
}

uint8_t Console::WhereX() {
  return static_cast<uint8_t>(ReadCursor(machine_).column - WindowLeft + 1);
}

uint8_t Console::WhereY() { return static_cast<uint8_t>(ReadCursor(machine_).row - WindowTop + 1); }

void Console::Sound(uint32_t hz) { machine_.SpeakerUnit().Tone(machine_.Time().Now(), hz); }

void Console::NoSound() { machine_.SpeakerUnit().Off(machine_.Time().Now()); }

}  // namespace pc
