#include "input/key_reader.h"

#include <utility>

#include "pc/machine.h"

namespace input {

namespace {

constexpr uint8_t kMouseInterrupt = 0x33;
constexpr pc::Linear kMouseVectorOffset = 0x00CC;  // offset word of the INT 33h vector

// Mouse driver functions (AX).
constexpr uint16_t kMouseReset = 0;
constexpr uint16_t kMouseGetState = 3;
constexpr uint16_t kMouseSetPosition = 4;
constexpr uint16_t kMousePressCount = 5;

// Column 40, row 13 in the driver's 8-units-per-cell coordinates, taken as 8n - 1: the pointer
// then reads as column 39, row 12, which makes the thresholds below lopsided (up and left trip
// after one cell, down and right after three).
constexpr uint16_t kRestX = 319;
constexpr uint16_t kRestY = 103;
constexpr int kCentreColumn = 40;
constexpr int kCentreRow = 13;
constexpr int kRowDeadZone = 1;

constexpr uint32_t kButtonRepeatMs = 200;
constexpr uint32_t kClickHz = 50;
constexpr uint32_t kClickMs = 5;

}  // namespace

std::optional<KeyCode> ExtendedKeyCode(uint8_t scan) {
  const auto in = [scan](int low, int high) { return scan >= low && scan <= high; };
  // Shift-Tab, Alt-letters by keyboard row, F1..F10, the cursor block, then the contiguous run of
  // Shift/Ctrl/Alt-F1..F10, Ctrl-cursor keys and Alt-1..Alt-8.
  if (in(15, 25) || in(30, 38) || in(44, 50) || in(59, 68) || in(71, 73) || scan == 75 ||
      scan == 77 || in(79, 127)) {
    return static_cast<KeyCode>(scan + 128);
  }
  // Alt-9 .. Alt-F12 would overflow a byte with +128; they land on 134..146 instead.
  if (in(128, 140)) return static_cast<KeyCode>(scan + 6);
  return std::nullopt;
}

KeyReader::KeyReader(pc::Machine& machine, KeyReaderHooks hooks)
    : machine_(machine), hooks_(std::move(hooks)) {
  // A zero vector offset means no driver: calling INT 33h then would jump into nowhere.
  if (machine_.Mem().Read16(kMouseVectorOffset) != 0) {
    pc::Registers r;
    r.AX = kMouseReset;
    machine_.Interrupt(kMouseInterrupt, r);
    MousePresent = r.AX != 0;
  }
  if (MousePresent) MouseDeadZone = 1;
}

void KeyReader::Click() {
  pc::Console& console = machine_.Con();
  console.Sound(kClickHz);
  console.Delay(kClickMs);
  console.NoSound();
}

void KeyReader::DrainPresses(uint16_t button) {
  // The driver counts presses since the last query; empty it so a held button repeats only at the
  // pace of the wait above.
  for (;;) {
    pc::Registers r;
    r.AX = kMousePressCount;
    r.BX = button;
    machine_.Interrupt(kMouseInterrupt, r);
    if (r.BX == 0) return;
  }
}

std::optional<KeyCode> KeyReader::PollMouse() {
  pc::Registers r;
  r.AX = kMouseGetState;
  machine_.Interrupt(kMouseInterrupt, r);
  const uint16_t buttons = r.BX & 0x03;
  const int column = r.CX / 8;
  const int row = r.DX / 8;

  std::optional<KeyCode> code;
  if (buttons == 0x01 || buttons == 0x02) {
    const bool left = buttons == 0x01;
    code = left ? KeyMouseLeftButton : KeyMouseRightButton;
    machine_.Con().Delay(kButtonRepeatMs);
    DrainPresses(left ? 0 : 1);
  }
  if (row - kCentreRow > kRowDeadZone) {
    code = KeyMouseDown;
  } else if (kCentreRow - row > kRowDeadZone) {
    code = KeyMouseUp;
  } else if (column - kCentreColumn > MouseDeadZone) {
    code = KeyMouseRight;
  } else if (kCentreColumn - column > MouseDeadZone) {
    code = KeyMouseLeft;
  }
  return code;
}

KeyCode KeyReader::ReadKeyCode() {
  pc::Console& console = machine_.Con();
  std::optional<KeyCode> mouseCode;
  if (MousePresent) {
    pc::Registers r;
    r.AX = kMouseSetPosition;
    r.CX = kRestX;
    r.DX = kRestY;
    machine_.Interrupt(kMouseInterrupt, r);
  }
  // The body runs before the first test, so a mouse event is seen even with a key waiting; the
  // key then stays buffered for the next call. Repeated empty key tests let the machine sleep
  // until input arrives.
  do {
    if (hooks_.KeyIdleHook) hooks_.KeyIdleHook();
    if (MousePresent) mouseCode = PollMouse();
  } while (!mouseCode && !console.KeyPressed());

  KeyCode code;
  if (mouseCode) {
    code = *mouseCode;
  } else {
    for (;;) {
      const uint8_t c = console.ReadKey();
      if (KeyClick) Click();
      if (c != 0) {
        code = c;
        break;
      }
      // The scan code of the same keystroke: no second click. An unknown extended key is read
      // past, blocking on the console, without the idle hook or the mouse.
      if (const auto extended = ExtendedKeyCode(console.ReadKey())) {
        code = *extended;
        break;
      }
    }
  }
  if (hooks_.KeyPostReadHook) hooks_.KeyPostReadHook(code);
  return code;
}

}  // namespace input
