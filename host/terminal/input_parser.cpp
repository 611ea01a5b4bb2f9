#include "host/terminal/input_parser.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "pc/charset.h"

namespace host::terminal {

namespace {

using pc::BiosKey;
using pc::Modifiers;
using pc::PcKey;

constexpr uint8_t kCtrlZ = 0x1A;

// Ctrl (and nothing else that changes it) on the Z key, as CSI u and modifyOtherKeys report it.
bool IsCtrlZ(int code, Modifiers mods) {
  return (code == 'z' || code == 'Z') && mods.ctrl && !mods.alt;
}

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl, 8 super, 32 meta, ...).
Modifiers DecodeModifiers(int parameter) {
  Modifiers m;
  if (parameter < 2) return m;
  const int bits = parameter - 1;
  m.shift = bits & 1;
  m.alt = (bits & 2) || (bits & 32);
  m.ctrl = bits & 4;
  return m;
}

// Parameters of a CSI sequence: numbers separated by ';', each possibly with ':' sub-parameters
// (kitty), of which the first is kept. Missing numbers are 0.
std::array<int, 4> Parameters(std::string_view s, int& count) {
  std::array<int, 4> p{};
  count = 0;
  if (s.empty()) return p;
  int index = 0;
  bool sub = false;
  count = 1;
  for (char c : s) {
    if (c == ';') {
      sub = false;
      if (++index < static_cast<int>(p.size())) count = index + 1;
    } else if (c == ':') {
      sub = true;
    } else if (c >= '0' && c <= '9' && !sub && index < static_cast<int>(p.size())) {
      int& value = p[static_cast<size_t>(index)];  // index 0..p.size()-1: checked above
      value = std::min(value * 10 + (c - '0'), 1 << 24);
    }
  }
  return p;
}

// Every escape-sequence encoding of each key, one row per key: the bytes after ESC with the
// parameters that carry modifiers left out. "[A" is CSI A (also CSI 1 ; 5 A, with Ctrl), "OA"
// SS3 A, "[11~" CSI 11 ~ (also CSI 11 ; 2 ~), "[[A" the Linux console's F1.
struct KeyEncodings {
  PcKey key;
  Modifiers mods;  // held with the key by every encoding of the row
  std::array<std::string_view, 4> encodings;
};

constexpr KeyEncodings kKeyEncodings[] = {
    {PcKey::Up, {}, {"[A", "OA"}},
    {PcKey::Down, {}, {"[B", "OB"}},
    {PcKey::Right, {}, {"[C", "OC"}},
    {PcKey::Left, {}, {"[D", "OD"}},
    {PcKey::Home, {}, {"[H", "OH", "[1~", "[7~"}},
    {PcKey::End, {}, {"[F", "OF", "[4~", "[8~"}},
    {PcKey::Keypad5, {}, {"[E", "OE"}},
    {PcKey::Insert, {}, {"[2~"}},
    {PcKey::Delete, {}, {"[3~"}},
    {PcKey::PageUp, {}, {"[5~"}},
    {PcKey::PageDown, {}, {"[6~"}},
    {PcKey::Tab, {.shift = true}, {"[Z"}},
    {PcKey::KeypadEnter, {}, {"OM"}},
    {PcKey::F1, {}, {"OP", "[P", "[11~", "[[A"}},
    {PcKey::F2, {}, {"OQ", "[Q", "[12~", "[[B"}},
    {PcKey::F3, {}, {"OR", "[R", "[13~", "[[C"}},
    {PcKey::F4, {}, {"OS", "[S", "[14~", "[[D"}},
    {PcKey::F5, {}, {"[15~", "[[E"}},
    {PcKey::F6, {}, {"[17~"}},
    {PcKey::F7, {}, {"[18~"}},
    {PcKey::F8, {}, {"[19~"}},
    {PcKey::F9, {}, {"[20~"}},
    {PcKey::F10, {}, {"[21~"}},
    {PcKey::F11, {}, {"[23~"}},
    {PcKey::F12, {}, {"[24~"}},
};

// The row whose encodings include `encoding`.
const KeyEncodings* FindKey(std::string_view encoding) {
  for (const KeyEncodings& row : kKeyEncodings) {
    for (std::string_view e : row.encodings) {
      if (e == encoding) return &row;
    }
  }
  return nullptr;
}

Modifiers Combined(Modifiers a, Modifiers b) {
  return {.shift = a.shift || b.shift, .ctrl = a.ctrl || b.ctrl, .alt = a.alt || b.alt};
}

// The kitty protocol's keypad keys (Unicode private use area).
std::optional<PcKey> KittyKeypadKey(int code, char& text) {
  text = 0;
  if (code >= 57399 && code <= 57408) {  // KP_0 .. KP_9
    text = static_cast<char>('0' + (code - 57399));
    return std::nullopt;
  }
  switch (code) {
    case 57409:
      text = '.';
      return std::nullopt;
    case 57410:
      return PcKey::KeypadSlash;
    case 57411:
      return PcKey::KeypadMultiply;
    case 57412:
      return PcKey::KeypadMinus;
    case 57413:
      return PcKey::KeypadPlus;
    case 57414:
      return PcKey::KeypadEnter;
    case 57415:
      text = '=';
      return std::nullopt;
    case 57416:
      text = ',';
      return std::nullopt;
    case 57417:
      return PcKey::Left;
    case 57418:
      return PcKey::Right;
    case 57419:
      return PcKey::Up;
    case 57420:
      return PcKey::Down;
    case 57421:
      return PcKey::PageUp;
    case 57422:
      return PcKey::PageDown;
    case 57423:
      return PcKey::Home;
    case 57424:
      return PcKey::End;
    case 57425:
      return PcKey::Insert;
    case 57426:
      return PcKey::Delete;
    case 57427:
      return PcKey::Keypad5;
    default:
      return std::nullopt;
  }
}

}  // namespace

pc::Nanos InputParser::Deadline() const {
  if (state_ == State::Ground) return pc::kForever;
  return started_ + (state_ == State::Paste ? kPasteTimeout : kEscapeTimeout);
}

void InputParser::Expire(pc::Nanos now, std::vector<InputEvent>& out) {
  if (state_ == State::Ground || now < Deadline()) return;
  // A lone Esc is the Esc key, unless it was typed ahead of a discard; anything longer that
  // stopped half way is dropped, and so is the rest of a paste cut off before its end.
  if (state_ == State::Escape && !discardPending_) Key(TranslateKey(PcKey::Escape), out);
  if (state_ == State::Paste) paste_.Abandon();
  state_ = State::Ground;
  sequence_.clear();
  discardPending_ = false;
}

void InputParser::DiscardPending() {
  if (state_ == State::Escape) {
    // The lone Esc is dropped as a key that was typed ahead; what follows starts afresh.
    state_ = State::Ground;
  } else if (state_ != State::Ground && state_ != State::Paste) {
    discardPending_ = true;
  }
}

void InputParser::Feed(std::string_view bytes, pc::Nanos now, std::vector<InputEvent>& out) {
  Expire(now, out);
  for (char c : bytes) {
    const size_t before = out.size();
    Byte(static_cast<uint8_t>(c), out);
    if (discardPending_ && (state_ == State::Ground || state_ == State::Paste)) {
      // The sequence that was pending at the discard is complete: what it gave goes too.
      out.resize(before);
      discardPending_ = false;
    }
    if (state_ != State::Ground) started_ = now;  // the timeout runs from the latest byte
  }
}

void InputParser::Key(std::optional<pc::BiosKey> key, std::vector<InputEvent>& out) {
  if (!key) return;
  InputEvent e;
  e.kind = InputEvent::Kind::Key;
  e.key = *key;
  out.push_back(e);
}

void InputParser::Suspend(std::vector<InputEvent>& out) {
  InputEvent e;
  e.kind = InputEvent::Kind::Suspend;
  if (auto key = pc::KeyForCharacter(kCtrlZ)) e.key = *key;
  out.push_back(e);
}

void InputParser::Character(char32_t cp, Modifiers mods, std::vector<InputEvent>& out) {
  // Keys with their own meaning first, then characters.
  switch (cp) {
    case 0x09:
      return Key(TranslateKey(PcKey::Tab, mods), out);
    case 0x0D:
      return Key(TranslateKey(PcKey::Enter, mods), out);
    case 0x1B:
      return Key(TranslateKey(PcKey::Escape, mods), out);
    case 0x08:
    case 0x7F:
      return Key(TranslateKey(PcKey::Backspace, mods), out);
    case 0x20:
      return Key(TranslateKey(PcKey::Space, mods), out);
    default:
      break;
  }
  if (mods.shift && cp >= 'a' && cp <= 'z') cp -= 32;
  // Only ASCII becomes a key: anything else would reach the program as an extended key.
  const std::optional<BiosKey> plain = pc::KeyForTypedCharacter(cp);
  if (!plain) return;
  if ((mods.alt || mods.ctrl) && plain->scan != 0 && cp >= 0x20 && cp < 0x7F) {
    // Alt and Ctrl act on the physical key that types the character, as the BIOS sees them.
    Modifiers m = mods;
    m.shift = false;
    return Key(TranslateKey(static_cast<PcKey>(plain->scan), m), out);
  }
  Key(plain, out);
}

void InputParser::Mouse(int code, int column, int row, bool release, std::vector<InputEvent>& out) {
  InputEvent e;
  e.kind = InputEvent::Kind::Mouse;
  e.mouse.column = column;
  e.mouse.row = row;
  if (code & 64) {
    // Wheel notches come as presses of buttons 4 and 5.
    if (release) return;
    e.mouse.wheel = (code & 1) ? 1 : -1;
  } else {
    static constexpr uint8_t kButtonBit[4] = {1, 4, 2, 0};  // left, middle, right, none
    const uint8_t bit = kButtonBit[code & 3];
    if (release) {
      buttons_ = bit ? static_cast<uint8_t>(buttons_ & ~bit) : 0;
    } else if (bit) {
      buttons_ |= bit;
    } else if (code & 32) {
      buttons_ = 0;  // motion with no button held
    }
  }
  e.mouse.buttons = buttons_;
  out.push_back(e);
}

void InputParser::AfterEscape(uint8_t b, std::vector<InputEvent>& out) {
  switch (b) {
    case '[':
      state_ = State::Csi;
      sequence_.clear();
      return;
    case 'O':
      state_ = State::Ss3;
      sequence_.clear();
      return;
    case ']':
    case 'P':
    case '_':
    case '^':
    case 'X':
      state_ = State::String;  // a report string (OSC, DCS, APC ...): skipped to its end
      return;
    case 0x1B:
      // Esc Esc: the first is a key of its own; the second may start a sequence.
      Key(TranslateKey(PcKey::Escape), out);
      return;
    default:
      break;
  }
  state_ = State::Ground;
  if (b >= 0x20 && b < 0x7F) return Character(b, {.alt = true}, out);
  if (b == 0x7F || b == 0x08) return Key(TranslateKey(PcKey::Backspace, {.alt = true}), out);
  if (b == 0x0D) return Key(TranslateKey(PcKey::Enter, {.alt = true}), out);
  if (b >= 0x80 && charset_ == Charset::Utf8) {
    Ground(b, out);
    utf8Alt_ = true;
    return;
  }
  Key(TranslateKey(PcKey::Escape), out);
  return Ground(b, out);
}

void InputParser::InCsi(uint8_t b, std::vector<InputEvent>& out) {
  if (b == '[' && sequence_.empty()) {
    state_ = State::LinuxFunction;  // ESC [ [ A .. E: the Linux console's F1..F5
    return;
  }
  if (b >= 0x40 && b <= 0x7E) {
    state_ = State::Ground;
    DispatchCsi(b, out);
    sequence_.clear();
    return;
  }
  if (b >= 0x20 && b <= 0x3F) {
    if (sequence_.size() < kMaxSequence) {
      sequence_.push_back(static_cast<char>(b));
    } else {
      state_ = State::CsiOverlong;
    }
    return;
  }
  // Not part of a sequence: drop what was collected and take the byte afresh.
  state_ = State::Ground;
  sequence_.clear();
  return Ground(b, out);
}

void InputParser::InLinuxFunction(uint8_t b, std::vector<InputEvent>& out) {
  state_ = State::Ground;
  if (b >= 0x40 && b <= 0x7E) {
    if (const KeyEncodings* row = FindKey(std::string("[[") + static_cast<char>(b))) {
      Key(TranslateKey(row->key, row->mods), out);
    }
    return;
  }
  return Ground(b, out);
}

void InputParser::InPaste(uint8_t b, std::vector<InputEvent>& out) {
  switch (const PastedByte pasted = paste_.Feed(b); pasted.kind) {
    case PastedByte::Kind::Character:
      return Character(static_cast<char32_t>(pasted.character), {}, out);
    case PastedByte::Kind::Enter:
      return Key(TranslateKey(PcKey::Enter), out);
    case PastedByte::Kind::End:
      state_ = State::Ground;
      return;
    case PastedByte::Kind::Nothing:
      return;
  }
}

void InputParser::InOverlongCsi(uint8_t b, std::vector<InputEvent>& out) {
  // Garbage: skipped up to its final byte, which is dropped with it.
  if (b >= 0x20 && b <= 0x3F) return;
  state_ = State::Ground;
  sequence_.clear();
  if (b < 0x20 || b > 0x7E) Ground(b, out);
}

void InputParser::InSs3(uint8_t b, std::vector<InputEvent>& out) {
  if ((b >= '0' && b <= '9') || b == ';') {
    if (sequence_.size() < kMaxSequence) sequence_.push_back(static_cast<char>(b));
    return;
  }
  state_ = State::Ground;
  if (b >= 0x40 && b <= 0x7E) DispatchSs3(b, out);
  sequence_.clear();
  if (b < 0x40) Ground(b, out);
}

void InputParser::InString(uint8_t b) {
  if (b == 0x07) state_ = State::Ground;  // BEL ends an OSC
  if (b == 0x1B) state_ = State::StringEscape;
}

void InputParser::InStringEscape(uint8_t b) { state_ = b == '\\' ? State::Ground : State::String; }

void InputParser::InUtf8(uint8_t b, std::vector<InputEvent>& out) {
  if ((b & 0xC0) != 0x80) {
    // A broken character is dropped; the byte starts afresh.
    state_ = State::Ground;
    return Ground(b, out);
  }
  codePoint_ = codePoint_ << 6 | (b & 0x3F);
  if (--utf8Remaining_ == 0) {
    state_ = State::Ground;
    const char32_t cp = codePoint_;
    const bool alt = utf8Alt_;
    utf8Alt_ = false;
    if (cp >= 0x80 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp < 0xE000)) {
      Character(cp, {.alt = alt}, out);
    }
  }
}

void InputParser::InX10Mouse(uint8_t b, std::vector<InputEvent>& out) {
  x10_[x10Count_++] = b;
  if (x10Count_ == 3) {
    state_ = State::Ground;
    const int code = x10_[0] - 32;
    const bool release = (code & 3) == 3 && !(code & 64) && !(code & 32);
    Mouse(code, x10_[1] - 32, x10_[2] - 32, release, out);
  }
}

void InputParser::Byte(uint8_t b, std::vector<InputEvent>& out) {
  switch (state_) {
    case State::Ground:
      return Ground(b, out);
    case State::Escape:
      return AfterEscape(b, out);
    case State::Csi:
      return InCsi(b, out);
    case State::LinuxFunction:
      return InLinuxFunction(b, out);
    case State::Paste:
      return InPaste(b, out);
    case State::CsiOverlong:
      return InOverlongCsi(b, out);
    case State::Ss3:
      return InSs3(b, out);
    case State::String:
      return InString(b);
    case State::StringEscape:
      return InStringEscape(b);
    case State::Utf8:
      return InUtf8(b, out);
    case State::X10Mouse:
      return InX10Mouse(b, out);
  }
}

void InputParser::Ground(uint8_t b, std::vector<InputEvent>& out) {
  utf8Alt_ = false;
  if (b == kCtrlZ) return Suspend(out);  // also after an Esc or a broken sequence
  if (b == 0x1B) {
    state_ = State::Escape;
    return;
  }
  if (b == 0x00) return Key(TranslateKey(PcKey::Digit2, {.ctrl = true}), out);  // Ctrl-@
  if (b < 0x80) return Character(b, {}, out);
  if (charset_ == Charset::Cp437) return Key(pc::KeyForTypedCharacter(b), out);
  // UTF-8 lead bytes; stray continuation bytes and invalid leads are dropped.
  if (b >= 0xC2 && b <= 0xDF) {
    codePoint_ = b & 0x1F;
    utf8Remaining_ = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    codePoint_ = b & 0x0F;
    utf8Remaining_ = 2;
  } else if (b >= 0xF0 && b <= 0xF4) {
    codePoint_ = b & 0x07;
    utf8Remaining_ = 3;
  } else {
    return;
  }
  state_ = State::Utf8;
}

void InputParser::DispatchCsi(uint8_t final, std::vector<InputEvent>& out) {
  std::string_view s = sequence_;
  const char prefix =
      !s.empty() && (s[0] == '<' || s[0] == '?' || s[0] == '>' || s[0] == '=') ? s[0] : 0;
  if (prefix) s.remove_prefix(1);
  int count = 0;
  const std::array<int, 4> p = Parameters(s, count);

  if (prefix == '<') {
    if ((final == 'M' || final == 'm') && count >= 3) Mouse(p[0], p[1], p[2], final == 'm', out);
    return;
  }
  if (prefix == '?') {
    InputEvent e;
    if (final == 'u') {
      e.kind = InputEvent::Kind::KeyboardProtocol;
      e.value = p[0];
      out.push_back(e);
    } else if (final == 'c') {
      e.kind = InputEvent::Kind::DeviceAttributes;
      out.push_back(e);
    }
    return;
  }
  if (prefix) return;
  // Intermediate bytes (space to '/') make it some other sequence.
  for (char c : s) {
    if (c < '0') return;
  }

  if (final == 'M' && s.empty()) {
    state_ = State::X10Mouse;  // CSI M and three bytes: the legacy mouse report
    x10Count_ = 0;
    return;
  }
  const Modifiers mods = DecodeModifiers(count >= 2 ? p[1] : 0);
  if (final != '~' && final != 'u') {
    // CSI letter, with the modifiers (if any) as the second parameter: CSI 1 ; 5 A.
    if (const KeyEncodings* row = FindKey(std::string("[") + static_cast<char>(final))) {
      Key(TranslateKey(row->key, Combined(row->mods, mods)), out);
    }
    return;
  }
  switch (final) {
    case '~': {
      if (p[0] == 27 && count >= 3) {  // modifyOtherKeys: CSI 27 ; modifiers ; code ~
        if (IsCtrlZ(p[2], DecodeModifiers(p[1]))) return Suspend(out);
        return Character(static_cast<char32_t>(p[2]), DecodeModifiers(p[1]), out);
      }
      if (p[0] == BracketedPaste::kStartParameter && count == 1) {
        paste_.Start();
        state_ = State::Paste;
        return;
      }
      if (const KeyEncodings* row = FindKey("[" + std::to_string(p[0]) + "~")) {
        Key(TranslateKey(row->key, Combined(row->mods, mods)), out);
      }
      return;
    }
    case 'u': {
      // kitty: CSI code[:alternates] ; modifiers[:event] u. Event 3 is a release.
      const size_t semicolon = s.find(';');
      if (semicolon != std::string_view::npos) {
        const size_t colon = s.find(':', semicolon);
        if (colon != std::string_view::npos && s.substr(colon + 1, 1) == "3") return;
      }
      if (IsCtrlZ(p[0], mods)) return Suspend(out);
      char text = 0;
      if (auto key = KittyKeypadKey(p[0], text)) return Key(TranslateKey(*key, mods), out);
      if (text) return Character(static_cast<char32_t>(text), mods, out);
      if (p[0] >= 57344 && p[0] <= 63743) return;  // other functional keys: modifiers alone etc.
      return Character(static_cast<char32_t>(p[0]), mods, out);
    }
    default:
      return;
  }
}

void InputParser::DispatchSs3(uint8_t final, std::vector<InputEvent>& out) {
  int count = 0;
  const std::array<int, 4> p = Parameters(sequence_, count);
  const Modifiers mods = DecodeModifiers(count >= 2 ? p[1] : p[0]);
  if (const KeyEncodings* row = FindKey(std::string("O") + static_cast<char>(final))) {
    return Key(TranslateKey(row->key, Combined(row->mods, mods)), out);
  }
  // The application keypad's characters.
  if (final >= 'j' && final <= 'y') {
    static constexpr char kKeypad[] = "*+,-./0123456789";
    return Character(static_cast<char32_t>(kKeypad[final - 'j']), mods, out);
  }
  if (final == 'X') return Character(U'=', mods, out);
}

}  // namespace host::terminal
