#pragma once
// The standard PC keyboard as the BIOS reports it: every host's input (terminal sequences, window
// key events, scripted keys) is turned into (ASCII, scan code) pairs here and nowhere else.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// A BIOS keystroke: INT 16h function 00h returns AL = ascii, AH = scan. Extended keys have
// ascii 0; characters typed with Alt and the keypad have scan 0.
struct BiosKey {
  uint8_t ascii = 0;
  uint8_t scan = 0;
  bool operator==(const BiosKey&) const = default;
};

// Physical keys of the 101/102-key keyboard, by their set-1 make code where they have one.
enum class PcKey : uint8_t {
  Escape = 0x01,
  Digit1 = 0x02,
  Digit2,
  Digit3,
  Digit4,
  Digit5,
  Digit6,
  Digit7,
  Digit8,
  Digit9,
  Digit0,
  Minus,
  Equals,
  Backspace,
  Tab,
  Q = 0x10,
  W,
  E,
  R,
  T,
  Y,
  U,
  I,
  O,
  P,
  LeftBracket,
  RightBracket,
  Enter,
  A = 0x1E,
  S,
  D,
  F,
  G,
  H,
  J,
  K,
  L,
  Semicolon,
  Quote,
  Backquote,
  Backslash = 0x2B,
  Z,
  X,
  C,
  V,
  B,
  N,
  M,
  Comma,
  Period,
  Slash,
  KeypadMultiply = 0x37,
  Space = 0x39,
  F1 = 0x3B,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  Home = 0x47,
  Up,
  PageUp,
  KeypadMinus,
  Left,
  Keypad5,
  Right,
  KeypadPlus,
  End,
  Down,
  PageDown,
  Insert,
  Delete,
  F11 = 0x57,
  F12 = 0x58,
  PrintScreen = 0x60,
  KeypadEnter,
  KeypadSlash,
};

struct Modifiers {
  bool shift = false, ctrl = false, alt = false;
};

// What the BIOS would put in its buffer for this key with these modifiers; nullopt for
// combinations the BIOS ignores (for example Ctrl-F-key-less letters like Ctrl-1).
std::optional<BiosKey> TranslateKey(PcKey key, Modifiers mods = {});

// The keystroke that types this CP437 character: ASCII through its key on a US layout (Ctrl
// characters 1..31 as Ctrl-letter), 128..255 as Alt plus keypad digits (scan 0). Never nullopt
// except for 0.
std::optional<BiosKey> KeyForCharacter(uint8_t cp437);

// The keystroke for a character typed on a modern host (a terminal, a window's text input, a BBS
// caller's bytes, a script's text), given as its Unicode code point or, from a host that sends
// CP437, as its byte; the two agree on ASCII. As KeyForCharacter for 1..127, nullopt for 0 and
// for everything from 80h up. A PC typed those codes only with Alt and the keypad, and programs
// read them as extended keys too (CP437 C4h is also F10); a host meets them with every accented
// letter, box glyph or paste, so it drops them rather than let them act as keys. Code points
// that CP437 shows as glyphs for 1..31 and 127 (U+2190 for Esc) are dropped for the same reason.
std::optional<BiosKey> KeyForTypedCharacter(char32_t typed);

// Names used by scripts and diagnostics: "Enter", "Esc", "F10", "Up", "Ctrl-S", "Alt-D",
// "Shift-F1", "Ctrl-Left", "Alt-1", "Shift-Tab", "Ins", "Del", "PgUp" ... (case-insensitive).
std::optional<BiosKey> KeyByName(std::string_view name);

}  // namespace pc
