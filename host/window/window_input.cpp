/*
 * Turns SDL events into the machine's input or into an action for the window to carry out. A key
 * press either becomes a BIOS keystroke at once (cursor keys, function keys, Ctrl and Alt
 * combinations) or is left to the text event that follows it, which carries the character from the
 * host's keyboard layout. textTaken_ ties the two together: a key press sets it when the text
 * event must be ignored, and a release or the loss of focus clears it. Mouse motion is scaled to
 * mickeys, buttons are kept as a mask.
 */
#include "host/window/window_input.h"

#include <cmath>
#include <optional>
#include <string_view>

#include "pc/charset.h"
#include "pc/keyboard_map.h"
#include "pc/machine.h"

namespace host::window {

namespace {

using pc::PcKey;

struct KeyInfo {
  PcKey key;
  bool types = false;    // gives a character: left to the text event unless Ctrl or Alt is held
  int keypadDigit = -1;  // 0..9 for the keypad's digit keys, which double as cursor keys
};

// The keys outside the letter, digit and F1-F10 runs, in the keyboard's order.
struct ScancodeKey {
  SDL_Scancode code;
  KeyInfo info;
};
// The keypad's digit rows name the cursor key on the same keycap and are marked as typing too;
// KeyDown picks one of the two by Num Lock and Shift. Three scancodes share Backslash, as national
// layouts place that key differently.
constexpr ScancodeKey kOtherKeys[] = {
    {SDL_SCANCODE_ESCAPE, {PcKey::Escape}},
    {SDL_SCANCODE_MINUS, {PcKey::Minus, true}},
    {SDL_SCANCODE_EQUALS, {PcKey::Equals, true}},
    {SDL_SCANCODE_BACKSPACE, {PcKey::Backspace}},
    {SDL_SCANCODE_TAB, {PcKey::Tab}},
    {SDL_SCANCODE_LEFTBRACKET, {PcKey::LeftBracket, true}},
    {SDL_SCANCODE_RIGHTBRACKET, {PcKey::RightBracket, true}},
    {SDL_SCANCODE_RETURN, {PcKey::Enter}},
    {SDL_SCANCODE_SEMICOLON, {PcKey::Semicolon, true}},
    {SDL_SCANCODE_APOSTROPHE, {PcKey::Quote, true}},
    {SDL_SCANCODE_GRAVE, {PcKey::Backquote, true}},
    {SDL_SCANCODE_BACKSLASH, {PcKey::Backslash, true}},
    {SDL_SCANCODE_NONUSBACKSLASH, {PcKey::Backslash, true}},
    {SDL_SCANCODE_NONUSHASH, {PcKey::Backslash, true}},
    {SDL_SCANCODE_COMMA, {PcKey::Comma, true}},
    {SDL_SCANCODE_PERIOD, {PcKey::Period, true}},
    {SDL_SCANCODE_SLASH, {PcKey::Slash, true}},
    {SDL_SCANCODE_SPACE, {PcKey::Space, true}},
    {SDL_SCANCODE_F11, {PcKey::F11}},
    {SDL_SCANCODE_F12, {PcKey::F12}},
    {SDL_SCANCODE_HOME, {PcKey::Home}},
    {SDL_SCANCODE_UP, {PcKey::Up}},
    {SDL_SCANCODE_PAGEUP, {PcKey::PageUp}},
    {SDL_SCANCODE_LEFT, {PcKey::Left}},
    {SDL_SCANCODE_RIGHT, {PcKey::Right}},
    {SDL_SCANCODE_END, {PcKey::End}},
    {SDL_SCANCODE_DOWN, {PcKey::Down}},
    {SDL_SCANCODE_PAGEDOWN, {PcKey::PageDown}},
    {SDL_SCANCODE_INSERT, {PcKey::Insert}},
    {SDL_SCANCODE_DELETE, {PcKey::Delete}},
    {SDL_SCANCODE_PRINTSCREEN, {PcKey::PrintScreen}},
    {SDL_SCANCODE_KP_DIVIDE, {PcKey::KeypadSlash, true}},
    {SDL_SCANCODE_KP_MULTIPLY, {PcKey::KeypadMultiply, true}},
    {SDL_SCANCODE_KP_MINUS, {PcKey::KeypadMinus, true}},
    {SDL_SCANCODE_KP_PLUS, {PcKey::KeypadPlus, true}},
    {SDL_SCANCODE_KP_ENTER, {PcKey::KeypadEnter}},
    {SDL_SCANCODE_KP_7, {PcKey::Home, true, 7}},
    {SDL_SCANCODE_KP_8, {PcKey::Up, true, 8}},
    {SDL_SCANCODE_KP_9, {PcKey::PageUp, true, 9}},
    {SDL_SCANCODE_KP_4, {PcKey::Left, true, 4}},
    {SDL_SCANCODE_KP_5, {PcKey::Keypad5, true, 5}},
    {SDL_SCANCODE_KP_6, {PcKey::Right, true, 6}},
    {SDL_SCANCODE_KP_1, {PcKey::End, true, 1}},
    {SDL_SCANCODE_KP_2, {PcKey::Down, true, 2}},
    {SDL_SCANCODE_KP_3, {PcKey::PageDown, true, 3}},
    {SDL_SCANCODE_KP_0, {PcKey::Insert, true, 0}},
    {SDL_SCANCODE_KP_PERIOD, {PcKey::Delete, true}},
};

// The physical key behind an SDL scancode, on the 101/102-key layout.
std::optional<KeyInfo> Lookup(SDL_Scancode code) {
  // SDL numbers the letters alphabetically, so the offset from A indexes the table, which spares
  // PcKey from having to follow the alphabet.
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
    static constexpr PcKey kLetters[26] = {
        PcKey::A, PcKey::B, PcKey::C, PcKey::D, PcKey::E, PcKey::F, PcKey::G, PcKey::H, PcKey::I,
        PcKey::J, PcKey::K, PcKey::L, PcKey::M, PcKey::N, PcKey::O, PcKey::P, PcKey::Q, PcKey::R,
        PcKey::S, PcKey::T, PcKey::U, PcKey::V, PcKey::W, PcKey::X, PcKey::Y, PcKey::Z};
    return KeyInfo{kLetters[code - SDL_SCANCODE_A], true};
  }
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_0) {
    // SDL orders 1..9, 0 as the keyboard does, and so do the PC's make codes 02h..0Bh.
    return KeyInfo{static_cast<PcKey>(static_cast<int>(PcKey::Digit1) + (code - SDL_SCANCODE_1)),
                   true};
  }
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F10) {
    // The offset carries over: F3 is PcKey::F1 + 2. F11 and F12 come from the table below instead.
    return KeyInfo{static_cast<PcKey>(static_cast<int>(PcKey::F1) + (code - SDL_SCANCODE_F1))};
  }
  for (const ScancodeKey& row : kOtherKeys) {
    if (row.code == code) return row.info;
  }
  return std::nullopt;
}

bool IsKeypadNumber(SDL_Scancode code) {
  // SDL orders the keypad digits 1..9, 0, so this range holds all ten. The point belongs here
  // because it doubles as Delete, as the digits double as cursor keys.
  return (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_0) || code == SDL_SCANCODE_KP_PERIOD;
}

}  // namespace

// Applies from the next motion on. The fractions carried in restX_ and restY_ are already in
// mickeys, so a change of scale leaves them valid.
void WindowInput::SetMotionScale(double mickeysPerPixelX, double mickeysPerPixelY) {
  scaleX_ = mickeysPerPixelX;
  scaleY_ = mickeysPerPixelY;
}

bool WindowInput::Push(uint8_t ascii, uint8_t scan) {
  // A full buffer drops the key, as the BIOS does; the program is woken all the same.
  machine_.Keys().Push(pc::BiosKey{ascii, scan});
  return true;
}

// The order of the checks matters: the window's own shortcuts come first and never reach the
// machine, then Alt with keypad digits, then keys left to the text event, and last the translation
// to a BIOS keystroke.
WindowInput::Action WindowInput::KeyDown(const SDL_KeyboardEvent& key) {
  const SDL_Scancode code = key.keysym.scancode;
  const uint16_t mod = key.keysym.mod;
  pc::Modifiers mods;
  mods.shift = (mod & KMOD_SHIFT) != 0;
  mods.ctrl = (mod & KMOD_CTRL) != 0;
  mods.alt = (mod & KMOD_ALT) != 0;
  // Set afresh at each press, so a plain key after a Ctrl or Alt combination lets its text event
  // through again.
  textTaken_ = mods.ctrl || mods.alt;

  if (mods.alt && (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER)) {
    // Auto-repeat is swallowed: holding the keys down switches once instead of flickering back and
    // forth.
    return key.repeat ? Action::None : Action::ToggleFullscreen;
  }
  // Print Screen with Ctrl held is not taken here and goes on to the machine's key translation.
  if ((code == SDL_SCANCODE_PRINTSCREEN && !mods.ctrl) ||
      (code == SDL_SCANCODE_P && mods.ctrl && mods.alt)) {
    return key.repeat ? Action::None : Action::Screenshot;
  }

  const auto info = Lookup(code);
  if (!info) return Action::None;
  if (mods.alt && info->keypadDigit >= 0 && IsKeypadNumber(code)) {
    // Alt + keypad digits type the character with that decimal code when Alt is released.
    altNumberActive_ = true;
    // Digits 2, 2, 5 give 2, 22, 225. The remainder keeps the number within a byte: 3, 0, 0 gives
    // 3, 30, then 300 % 256 = 44.
    altNumber_ = (altNumber_ * 10 + info->keypadDigit) % 256;
    return Action::None;
  }
  const bool numLock = (mod & KMOD_NUM) != 0;
  const bool keypadNumber = IsKeypadNumber(code);
  // Keypad 7 types a digit only with Num Lock on and Shift up; otherwise it goes on as Home. The
  // keypad's operators type whatever Num Lock says.
  const bool types = info->types && (!keypadNumber || (numLock && !mods.shift));
  if (types && !mods.ctrl && !mods.alt) return Action::None;  // the text event brings it

  const auto bios = pc::TranslateKey(info->key, mods);
  if (!bios) return Action::None;
  textTaken_ = true;  // the keystroke is delivered; a text event for it would type it twice
  return Push(bios->ascii, bios->scan) ? Action::Delivered : Action::None;
}

WindowInput::Action WindowInput::KeyUp(const SDL_KeyboardEvent& key) {
  textTaken_ = false;
  const SDL_Scancode code = key.keysym.scancode;
  // Releasing either Alt key ends the number, and the state is cleared first so that the next
  // number starts from 0. The character goes out with scan code 0.
  if ((code == SDL_SCANCODE_LALT || code == SDL_SCANCODE_RALT) && altNumberActive_) {
    const int value = altNumber_;
    altNumberActive_ = false;
    altNumber_ = 0;
    // A code of 0 gives nothing, as on the PC.
    if (value != 0) return Push(static_cast<uint8_t>(value), 0) ? Action::Delivered : Action::None;
  }
  return Action::None;
}

WindowInput::Action WindowInput::Text(const char* utf8) {
  if (textTaken_) return Action::None;
  Action result = Action::None;
  const std::string_view text(utf8);
  // The loop has no step of its own: it relies on DecodeUtf8 to move `at` forward, past a
  // malformed byte as well, or it would not end.
  for (size_t at = 0; at < text.size();) {
    const auto cp = pc::DecodeUtf8(text, at);  // a malformed byte types nothing
    if (!cp) continue;
    // Only ASCII types a key: anything else would arrive as an extended key's code.
    if (const auto bios = pc::KeyForTypedCharacter(*cp)) {
      if (Push(bios->ascii, bios->scan)) result = Action::Delivered;
    }
  }
  return result;
}

WindowInput::Action WindowInput::Motion(int dx, int dy) {
  if (!mouse_) return Action::None;
  // Fractions are carried over so that slow movement is not lost. At 8/9 mickey a pixel, a first
  // step of 1 leaves 0.889 and sends nothing; a second makes 1.778, sends 1 and keeps 0.778.
  restX_ += dx * scaleX_;
  restY_ += dy * scaleY_;
  // Whole mickeys only; the tolerance keeps sums like 9 x 8/9 from rounding down to 7.
  auto whole = [](double v) { return static_cast<int>(std::trunc(v + std::copysign(1e-6, v))); };
  const int mickeysX = whole(restX_);
  const int mickeysY = whole(restY_);
  // The tolerance can leave a tiny remainder of the opposite sign, as 7.9999999 - 8 does; it
  // simply goes into the next sum.
  restX_ -= mickeysX;
  restY_ -= mickeysY;
  if (mickeysX == 0 && mickeysY == 0) return Action::None;
  machine_.Mouse().Move(mickeysX, mickeysY);
  return Action::Delivered;
}

WindowInput::Action WindowInput::Button(uint8_t sdlButton, bool pressed) {
  if (!mouse_) return Action::None;
  uint8_t bit = 0;
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      bit = 0x01;
      break;
    case SDL_BUTTON_RIGHT:
      bit = 0x02;
      break;
    case SDL_BUTTON_MIDDLE:
      bit = 0x04;
      break;
    default:
      return Action::None;
  }
  // The driver is given all the buttons held, not the one that changed: left held and right
  // pressed is 0x01 | 0x02 = 0x03, and releasing left then leaves 0x02.
  buttons_ = static_cast<uint8_t>(pressed ? buttons_ | bit : buttons_ & ~bit);
  machine_.Mouse().SetButtons(buttons_);
  return Action::Delivered;
}

bool WindowInput::FocusLost() {
  // Keys and buttons released elsewhere never reach this window.
  altNumberActive_ = false;
  altNumber_ = 0;
  textTaken_ = false;
  // True only when a held button had to be released for the machine, so that losing focus does not
  // otherwise wake the program.
  if (buttons_ == 0 || !mouse_) return false;
  buttons_ = 0;
  machine_.Mouse().SetButtons(0);
  return true;
}

// Neither draws nor closes anything itself: the window acts on what is returned, and only
// Delivered ends its wait as input.
WindowInput::Action WindowInput::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      return Action::Close;
    case SDL_KEYDOWN:
      return KeyDown(event.key);
    case SDL_KEYUP:
      return KeyUp(event.key);
    case SDL_TEXTINPUT:
      return Text(event.text.text);
    case SDL_MOUSEMOTION:
      // Mouse events that SDL makes up from touches are left out, here and for the buttons.
      if (event.motion.which == SDL_TOUCH_MOUSEID) return Action::None;
      return Motion(event.motion.xrel, event.motion.yrel);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.which == SDL_TOUCH_MOUSEID) return Action::None;
      return Button(event.button.button, event.type == SDL_MOUSEBUTTONDOWN);
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      return Action::Redraw;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          return Action::Close;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          return FocusLost() ? Action::Delivered : Action::None;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        // SDL sends this for a resize by the user and by the program alike, so switching
        // fullscreen is covered too.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          return Action::Redraw;
        default:
          return Action::None;
      }
    default:
      return Action::None;
  }
}

}  // namespace host::window
