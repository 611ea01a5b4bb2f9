#include "host/web/web_input.h"

#include <cctype>
#include <cmath>
#include <optional>

#include "pc/charset.h"
#include "pc/keyboard_map.h"
#include "pc/machine.h"

namespace host::web {

namespace {

using pc::PcKey;

struct KeyInfo {
  PcKey key;
  bool types = false;   // gives a character: taken from the event's text unless Ctrl or Alt is held
  bool keypad = false;  // a keypad digit or point: types only with Num Lock (the text says which)
};

struct CodeEntry {
  std::string_view code;
  KeyInfo info;
};

// The physical key behind a KeyboardEvent.code, on the 101/102-key layout.
constexpr CodeEntry kCodes[] = {
    {"Escape", {PcKey::Escape}},
    {"Minus", {PcKey::Minus, true}},
    {"Equal", {PcKey::Equals, true}},
    {"Backspace", {PcKey::Backspace}},
    {"Tab", {PcKey::Tab}},
    {"BracketLeft", {PcKey::LeftBracket, true}},
    {"BracketRight", {PcKey::RightBracket, true}},
    {"Enter", {PcKey::Enter}},
    {"Semicolon", {PcKey::Semicolon, true}},
    {"Quote", {PcKey::Quote, true}},
    {"Backquote", {PcKey::Backquote, true}},
    {"Backslash", {PcKey::Backslash, true}},
    {"IntlBackslash", {PcKey::Backslash, true}},
    {"Comma", {PcKey::Comma, true}},
    {"Period", {PcKey::Period, true}},
    {"Slash", {PcKey::Slash, true}},
    {"Space", {PcKey::Space, true}},
    {"F11", {PcKey::F11}},
    {"F12", {PcKey::F12}},
    {"Home", {PcKey::Home}},
    {"ArrowUp", {PcKey::Up}},
    {"PageUp", {PcKey::PageUp}},
    {"ArrowLeft", {PcKey::Left}},
    {"ArrowRight", {PcKey::Right}},
    {"End", {PcKey::End}},
    {"ArrowDown", {PcKey::Down}},
    {"PageDown", {PcKey::PageDown}},
    {"Insert", {PcKey::Insert}},
    {"Delete", {PcKey::Delete}},
    {"PrintScreen", {PcKey::PrintScreen}},
    {"NumpadDivide", {PcKey::KeypadSlash, true}},
    {"NumpadMultiply", {PcKey::KeypadMultiply, true}},
    {"NumpadSubtract", {PcKey::KeypadMinus, true}},
    {"NumpadAdd", {PcKey::KeypadPlus, true}},
    {"NumpadEnter", {PcKey::KeypadEnter}},
    {"Numpad7", {PcKey::Home, true, true}},
    {"Numpad8", {PcKey::Up, true, true}},
    {"Numpad9", {PcKey::PageUp, true, true}},
    {"Numpad4", {PcKey::Left, true, true}},
    {"Numpad5", {PcKey::Keypad5, true, true}},
    {"Numpad6", {PcKey::Right, true, true}},
    {"Numpad1", {PcKey::End, true, true}},
    {"Numpad2", {PcKey::Down, true, true}},
    {"Numpad3", {PcKey::PageDown, true, true}},
    {"Numpad0", {PcKey::Insert, true, true}},
    {"NumpadDecimal", {PcKey::Delete, true, true}},
};

std::optional<KeyInfo> Lookup(std::string_view code) {
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    static constexpr PcKey kLetters[26] = {
        PcKey::A, PcKey::B, PcKey::C, PcKey::D, PcKey::E, PcKey::F, PcKey::G, PcKey::H, PcKey::I,
        PcKey::J, PcKey::K, PcKey::L, PcKey::M, PcKey::N, PcKey::O, PcKey::P, PcKey::Q, PcKey::R,
        PcKey::S, PcKey::T, PcKey::U, PcKey::V, PcKey::W, PcKey::X, PcKey::Y, PcKey::Z};
    return KeyInfo{kLetters[code[3] - 'A'], true};
  }
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
    // The PC's make codes run 1..9, 0 as the keys do.
    const int index = code[5] == '0' ? 9 : code[5] - '1';
    return KeyInfo{static_cast<PcKey>(static_cast<int>(PcKey::Digit1) + index), true};
  }
  if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
    const int n = code.size() == 2 ? code[1] - '0' : (code[1] - '0') * 10 + (code[2] - '0');
    if (n >= 1 && n <= 10) return KeyInfo{static_cast<PcKey>(static_cast<int>(PcKey::F1) + n - 1)};
  }
  for (const auto& entry : kCodes) {
    if (entry.code == code) return entry.info;
  }
  return std::nullopt;
}

// The one code point of a KeyboardEvent.key that types a character; nullopt for key names
// ("Enter", "Home") and malformed text.
std::optional<char32_t> SingleCodePoint(std::string_view utf8) {
  if (utf8.empty()) return std::nullopt;
  size_t at = 0;
  const auto cp = pc::DecodeUtf8(utf8, at);
  if (!cp || at != utf8.size()) return std::nullopt;
  return cp;
}

bool IsAsciiLetterOrDigit(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The browser's and the system's own keys, which the page never takes: reload (F5, Ctrl-R),
// full screen (F11), the developer tools (F12, Ctrl-Shift-I/J), zoom (Ctrl-+/-/0), the address
// bar, find, print, tabs and windows (Ctrl-L/F/P/T/W/N), paste (Ctrl-V, Shift-Ins: the page
// types the paste event's text), history (Alt-Left/Right), closing (Alt-F4), every Cmd or
// Windows-key combination, and Tab, which moves the focus between the canvas and the page's
// buttons (no screen of the program reads it).
bool BrowserKeeps(const KeyEvent& e) {
  if (e.meta) return true;
  const std::string_view c = e.code;
  if (c == "Tab" || c == "F5" || c == "F11" || c == "F12") return true;
  if (e.ctrl && !e.alt) {
    // The letter as the layout has it (Ctrl-R is reload where the layout puts R), else the key's.
    char letter = 0;
    if (e.key.size() == 1 && std::isalpha(static_cast<unsigned char>(e.key[0]))) {
      letter = static_cast<char>(std::tolower(static_cast<unsigned char>(e.key[0])));
    } else if (c.size() == 4 && c.starts_with("Key")) {
      letter = static_cast<char>(std::tolower(static_cast<unsigned char>(c[3])));
    }
    if (letter != 0 && std::string_view("rlfptwnv").find(letter) != std::string_view::npos) {
      return true;
    }
    if (e.shift && (letter == 'i' || letter == 'j')) return true;
    if (c == "Equal" || c == "Minus" || c == "Digit0" || c == "NumpadAdd" ||
        c == "NumpadSubtract" || c == "Numpad0") {
      return true;
    }
  }
  if (e.shift && !e.ctrl && !e.alt && c == "Insert") return true;
  if (e.alt && !e.ctrl && (c == "ArrowLeft" || c == "ArrowRight" || c == "F4")) return true;
  return false;
}

KeyDecision TypedCharacter(char32_t c) {
  if (c >= 0x20 && c <= 0x7E) {
    if (const auto bios = pc::KeyForTypedCharacter(c)) return {KeyUse::Character, *bios};
  }
  if (c >= 0x80) return {KeyUse::LeftOut, {}};
  return {};
}

}  // namespace

KeyDecision DecideKey(const KeyEvent& event) {
  // A dead key only prepares the next character, which arrives with its own event.
  if (event.key == "Dead" || BrowserKeeps(event)) return {};
  const auto info = Lookup(event.code);
  const auto text = SingleCodePoint(event.key);
  if (text && !event.ctrl && !event.alt && (!info || info->types)) {
    // A character: what the layout typed, whichever physical key gave it (a keypad digit with
    // Num Lock off names its cursor key instead and is handled below).
    return TypedCharacter(*text);
  }
  if (text && event.alt && *text != ' ' && !IsAsciiLetterOrDigit(*text)) {
    // AltGr (Ctrl+Alt on Windows) or Option on a Mac gave a character of its own ('@', '[' ...);
    // Alt with a letter or digit stays the program's Alt-key.
    return TypedCharacter(*text);
  }
  if (!info) return {};
  pc::Modifiers mods;
  mods.shift = event.shift;
  mods.ctrl = event.ctrl;
  mods.alt = event.alt;
  const auto bios = pc::TranslateKey(info->key, mods);
  if (!bios) return {};
  return {KeyUse::Key, *bios};
}

TypedText KeysForText(std::string_view utf8) {
  TypedText out;
  const auto enter = pc::TranslateKey(PcKey::Enter);
  for (size_t at = 0; at < utf8.size();) {
    const auto c = pc::DecodeUtf8(utf8, at);
    if (!c) continue;
    if (*c == '\r' || *c == '\n') {
      // CR LF is one line end.
      if (*c == '\r' && at < utf8.size() && utf8[at] == '\n') ++at;
      out.keys.push_back(*enter);
      continue;
    }
    const KeyDecision typed = TypedCharacter(*c);
    if (typed.use == KeyUse::Character) out.keys.push_back(typed.bios);
    if (typed.use == KeyUse::LeftOut) out.leftOut++;
  }
  return out;
}

KeyUse WebInput::KeyDown(const KeyEvent& event) {
  const KeyDecision decision = DecideKey(event);
  if (decision.use == KeyUse::Key || decision.use == KeyUse::Character) {
    if (queued_.empty()) {
      // A full buffer drops the key, as the BIOS does; the program is woken all the same.
      machine_.Keys().Push(decision.bios);
    } else {
      queued_.push_back(decision.bios);
    }
  }
  return decision.use;
}

int WebInput::Type(std::string_view utf8) {
  TypedText text = KeysForText(utf8);
  queued_.insert(queued_.end(), text.keys.begin(), text.keys.end());
  return text.leftOut;
}

bool WebInput::Feed() {
  if (queued_.empty() || !machine_.Keys().Empty()) return false;
  machine_.Keys().Push(queued_.front());
  queued_.pop_front();
  return true;
}

bool WebInput::Motion(double dx, double dy, double shownWidth, double shownHeight) {
  if (!mouse_ || shownWidth <= 0 || shownHeight <= 0) return false;
  restX_ += dx * 640.0 / shownWidth;
  restY_ += dy * 400.0 / shownHeight;
  // Whole mickeys only; the tolerance keeps sums like 9 x 8/9 from rounding down to 7.
  auto whole = [](double v) { return static_cast<int>(std::trunc(v + std::copysign(1e-6, v))); };
  const int mickeysX = whole(restX_);
  const int mickeysY = whole(restY_);
  restX_ -= mickeysX;
  restY_ -= mickeysY;
  if (mickeysX == 0 && mickeysY == 0) return false;
  machine_.Mouse().Move(mickeysX, mickeysY);
  return true;
}

bool WebInput::Buttons(unsigned domButtons) {
  if (!mouse_) return false;
  // The DOM's buttons: 1 left, 2 right, 4 middle; the mouse driver's: 1 left, 2 right, 4 middle.
  const auto buttons = static_cast<uint8_t>(domButtons & 0x07);
  if (buttons == buttons_) return false;
  buttons_ = buttons;
  machine_.Mouse().SetButtons(buttons_);
  return true;
}

bool WebInput::FocusLost() {
  restX_ = restY_ = 0.0;
  if (buttons_ == 0 || !mouse_) return false;
  buttons_ = 0;
  machine_.Mouse().SetButtons(0);
  return true;
}

}  // namespace host::web
