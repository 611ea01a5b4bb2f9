#pragma once
// The key reader: keystrokes and mouse actions as one-byte key codes. Ordinary keys give their
// character, extended keys their scan code plus 128 (plus 6 for scan codes 128..140), and the mouse
// acts as arrow keys and two buttons (128..133). 0 is never returned.

#include <cstdint>
#include <functional>
#include <optional>

namespace pc {
class Machine;
}

namespace input {

using KeyCode = uint8_t;

// Codes used across the program.
constexpr KeyCode KeyBackspace = 8;
constexpr KeyCode KeyTab = 9;
constexpr KeyCode KeyEnter = 13;
constexpr KeyCode KeyCtrlS = 19;
constexpr KeyCode KeyEsc = 27;
constexpr KeyCode KeyShiftTab = 143;
constexpr KeyCode KeyAltD = 160;
constexpr KeyCode KeyF1 = 187;
constexpr KeyCode KeyF10 = 196;
constexpr KeyCode KeyHome = 199;
constexpr KeyCode KeyUp = 200;
constexpr KeyCode KeyPgUp = 201;
constexpr KeyCode KeyLeft = 203;
constexpr KeyCode KeyRight = 205;
constexpr KeyCode KeyEnd = 207;
constexpr KeyCode KeyDown = 208;
constexpr KeyCode KeyPgDn = 209;
constexpr KeyCode KeyIns = 210;
constexpr KeyCode KeyDel = 211;

// Mouse codes. No extended key gives 128..133; characters 128..133 typed with Alt and the keypad
// do, and are not told apart from these.
constexpr KeyCode KeyMouseUp = 128;
constexpr KeyCode KeyMouseDown = 129;
constexpr KeyCode KeyMouseLeft = 130;
constexpr KeyCode KeyMouseRight = 131;
constexpr KeyCode KeyMouseRightButton = 132;
constexpr KeyCode KeyMouseLeftButton = 133;

// The code of an extended key (the console gave 0, then `scan`); nullopt for a scan code the
// reader drops.
std::optional<KeyCode> ExtendedKeyCode(uint8_t scan);

struct KeyReaderHooks {
  // Called on every pass of the wait loop.
  std::function<void()> KeyIdleHook{};
  // Called once with every finished code; may replace it.
  std::function<void(KeyCode&)> KeyPostReadHook{};
};

class KeyReader {
 public:
  // Start-up: probes the mouse driver through the INT 33h vector and resets it when present.
  // The hooks are fixed for the reader's life.
  explicit KeyReader(pc::Machine& machine, KeyReaderHooks hooks = {});

  // Waits until a key or a mouse event is available and returns its code.
  KeyCode ReadKeyCode();

  bool MousePresent = false;
  // Text columns the pointer may stray sideways before a left or right code is given.
  int16_t MouseDeadZone = 0;
  // Click the speaker for every keystroke read from the keyboard.
  bool KeyClick = false;

 private:
  // One pass over the mouse driver; returns the event's code, if any.
  std::optional<KeyCode> PollMouse();
  void DrainPresses(uint16_t button);
  void Click();

  pc::Machine& machine_;
  KeyReaderHooks hooks_;
};

}  // namespace input
