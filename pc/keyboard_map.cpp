/*
 * Turns keys, characters and key names into the ASCII and scan code pairs that a BIOS key read
 * returns. TranslateKey is the centre: it computes letters from their place in a keyboard row and
 * looks other keys up in a table with one word per modifier. KeyForCharacter works backwards from
 * a byte to a key that types it, and KeyByName strips modifier prefixes before it calls
 * TranslateKey. An empty result means there is no such key event. The casts between PcKey and
 * bytes need the enumerators of letters and other typing keys to equal their scan codes.
 */
#include "pc/keyboard_map.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace pc {

namespace {

// What INT 16h function 00h returns for one key: plain, with Shift, with Ctrl, with Alt. A word
// of 0 means the BIOS ignores that combination. High byte scan code, low byte ASCII.
struct KeyRow {
  PcKey key;
  uint16_t plain, shift, ctrl, alt;
};

// W(0x02, '!') gives 0221h.
constexpr uint16_t W(uint8_t scan, uint8_t ascii) {
  return static_cast<uint16_t>(scan << 8 | ascii);
}

// IBM PC/AT enhanced-keyboard BIOS table (grey keys reported as their keypad twins, as function
// 00h does).
constexpr KeyRow kKeys[] = {
    {PcKey::Escape, W(0x01, 0x1B), W(0x01, 0x1B), W(0x01, 0x1B), W(0x01, 0)},
    {PcKey::Digit1, W(0x02, '1'), W(0x02, '!'), 0, W(0x78, 0)},
    {PcKey::Digit2, W(0x03, '2'), W(0x03, '@'), W(0x03, 0), W(0x79, 0)},
    {PcKey::Digit3, W(0x04, '3'), W(0x04, '#'), 0, W(0x7A, 0)},
    {PcKey::Digit4, W(0x05, '4'), W(0x05, '$'), 0, W(0x7B, 0)},
    {PcKey::Digit5, W(0x06, '5'), W(0x06, '%'), 0, W(0x7C, 0)},
    {PcKey::Digit6, W(0x07, '6'), W(0x07, '^'), W(0x07, 0x1E), W(0x7D, 0)},
    {PcKey::Digit7, W(0x08, '7'), W(0x08, '&'), 0, W(0x7E, 0)},
    {PcKey::Digit8, W(0x09, '8'), W(0x09, '*'), 0, W(0x7F, 0)},
    {PcKey::Digit9, W(0x0A, '9'), W(0x0A, '('), 0, W(0x80, 0)},
    {PcKey::Digit0, W(0x0B, '0'), W(0x0B, ')'), 0, W(0x81, 0)},
    {PcKey::Minus, W(0x0C, '-'), W(0x0C, '_'), W(0x0C, 0x1F), W(0x82, 0)},
    {PcKey::Equals, W(0x0D, '='), W(0x0D, '+'), 0, W(0x83, 0)},
    {PcKey::Backspace, W(0x0E, 0x08), W(0x0E, 0x08), W(0x0E, 0x7F), W(0x0E, 0)},
    {PcKey::Tab, W(0x0F, 0x09), W(0x0F, 0), W(0x94, 0), W(0xA5, 0)},
    {PcKey::LeftBracket, W(0x1A, '['), W(0x1A, '{'), W(0x1A, 0x1B), W(0x1A, 0)},
    {PcKey::RightBracket, W(0x1B, ']'), W(0x1B, '}'), W(0x1B, 0x1D), W(0x1B, 0)},
    {PcKey::Enter, W(0x1C, 0x0D), W(0x1C, 0x0D), W(0x1C, 0x0A), W(0x1C, 0)},
    {PcKey::Semicolon, W(0x27, ';'), W(0x27, ':'), 0, W(0x27, 0)},
    {PcKey::Quote, W(0x28, '\''), W(0x28, '"'), 0, W(0x28, 0)},
    {PcKey::Backquote, W(0x29, '`'), W(0x29, '~'), 0, W(0x29, 0)},
    {PcKey::Backslash, W(0x2B, '\\'), W(0x2B, '|'), W(0x2B, 0x1C), W(0x2B, 0)},
    {PcKey::Comma, W(0x33, ','), W(0x33, '<'), 0, W(0x33, 0)},
    {PcKey::Period, W(0x34, '.'), W(0x34, '>'), 0, W(0x34, 0)},
    {PcKey::Slash, W(0x35, '/'), W(0x35, '?'), 0, W(0x35, 0)},
    {PcKey::KeypadMultiply, W(0x37, '*'), W(0x37, '*'), W(0x96, 0), W(0x37, 0)},
    {PcKey::Space, W(0x39, ' '), W(0x39, ' '), W(0x39, ' '), W(0x39, ' ')},
    {PcKey::F1, W(0x3B, 0), W(0x54, 0), W(0x5E, 0), W(0x68, 0)},
    {PcKey::F2, W(0x3C, 0), W(0x55, 0), W(0x5F, 0), W(0x69, 0)},
    {PcKey::F3, W(0x3D, 0), W(0x56, 0), W(0x60, 0), W(0x6A, 0)},
    {PcKey::F4, W(0x3E, 0), W(0x57, 0), W(0x61, 0), W(0x6B, 0)},
    {PcKey::F5, W(0x3F, 0), W(0x58, 0), W(0x62, 0), W(0x6C, 0)},
    {PcKey::F6, W(0x40, 0), W(0x59, 0), W(0x63, 0), W(0x6D, 0)},
    {PcKey::F7, W(0x41, 0), W(0x5A, 0), W(0x64, 0), W(0x6E, 0)},
    {PcKey::F8, W(0x42, 0), W(0x5B, 0), W(0x65, 0), W(0x6F, 0)},
    {PcKey::F9, W(0x43, 0), W(0x5C, 0), W(0x66, 0), W(0x70, 0)},
    {PcKey::F10, W(0x44, 0), W(0x5D, 0), W(0x67, 0), W(0x71, 0)},
    {PcKey::F11, W(0x85, 0), W(0x87, 0), W(0x89, 0), W(0x8B, 0)},
    {PcKey::F12, W(0x86, 0), W(0x88, 0), W(0x8A, 0), W(0x8C, 0)},
    {PcKey::Home, W(0x47, 0), W(0x47, 0), W(0x77, 0), W(0x97, 0)},
    {PcKey::Up, W(0x48, 0), W(0x48, 0), W(0x8D, 0), W(0x98, 0)},
    {PcKey::PageUp, W(0x49, 0), W(0x49, 0), W(0x84, 0), W(0x99, 0)},
    {PcKey::KeypadMinus, W(0x4A, '-'), W(0x4A, '-'), W(0x8E, 0), W(0x4A, 0)},
    {PcKey::Left, W(0x4B, 0), W(0x4B, 0), W(0x73, 0), W(0x9B, 0)},
    {PcKey::Keypad5, W(0x4C, 0), W(0x4C, '5'), W(0x8F, 0), 0},
    {PcKey::Right, W(0x4D, 0), W(0x4D, 0), W(0x74, 0), W(0x9D, 0)},
    {PcKey::KeypadPlus, W(0x4E, '+'), W(0x4E, '+'), W(0x90, 0), W(0x4E, 0)},
    {PcKey::End, W(0x4F, 0), W(0x4F, 0), W(0x75, 0), W(0x9F, 0)},
    {PcKey::Down, W(0x50, 0), W(0x50, 0), W(0x91, 0), W(0xA0, 0)},
    {PcKey::PageDown, W(0x51, 0), W(0x51, 0), W(0x76, 0), W(0xA1, 0)},
    {PcKey::Insert, W(0x52, 0), W(0x52, 0), W(0x92, 0), W(0xA2, 0)},
    {PcKey::Delete, W(0x53, 0), W(0x53, 0), W(0x93, 0), W(0xA3, 0)},
    {PcKey::PrintScreen, 0, 0, W(0x72, 0), 0},
    {PcKey::KeypadEnter, W(0x1C, 0x0D), W(0x1C, 0x0D), W(0x1C, 0x0A), W(0xA6, 0)},
    {PcKey::KeypadSlash, W(0x35, '/'), W(0x35, '/'), W(0x95, 0), W(0xA4, 0)},
};

// Letters stand in physical order because scan codes rise by one along a row. The rows pair by
// index with the starting codes in kLetterRowScan.
constexpr std::string_view kLetters[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
constexpr uint8_t kLetterRowScan[] = {0x10, 0x1E, 0x2C};

// Takes capitals only; anything else gives no value. Callers that dereference the result directly
// must therefore have checked the range first. For example, 'D' is at index 2 of the second row,
// so its code is 1Eh + 2 = 20h.
std::optional<uint8_t> LetterScan(char upper) {
  for (int row = 0; row < 3; ++row) {
    auto at = kLetters[row].find(upper);
    if (at != std::string_view::npos) return static_cast<uint8_t>(kLetterRowScan[row] + at);
  }
  return std::nullopt;
}

// Splits a table word and makes the 0 entry an empty result: 3B00h becomes ASCII 0 with scan code
// 3Bh.
std::optional<BiosKey> FromWord(uint16_t w) {
  if (w == 0) return std::nullopt;
  return BiosKey{static_cast<uint8_t>(w & 0xFF), static_cast<uint8_t>(w >> 8)};
}

// Letters have no row here, so TranslateKey must deal with them before it searches.
const KeyRow* FindRow(PcKey key) {
  for (const KeyRow& row : kKeys) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
  // char above 7Fh can have.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

struct NamedKey {
  std::string_view name;
  PcKey key;
};

// Names must be in lower case, since KeyByName lowers its input before comparing. Several names
// may lead to the same key.
constexpr NamedKey kNames[] = {
    {"esc", PcKey::Escape},
    {"escape", PcKey::Escape},
    {"enter", PcKey::Enter},
    {"return", PcKey::Enter},
    {"tab", PcKey::Tab},
    {"backspace", PcKey::Backspace},
    {"bs", PcKey::Backspace},
    {"space", PcKey::Space},
    {"f1", PcKey::F1},
    {"f2", PcKey::F2},
    {"f3", PcKey::F3},
    {"f4", PcKey::F4},
    {"f5", PcKey::F5},
    {"f6", PcKey::F6},
    {"f7", PcKey::F7},
    {"f8", PcKey::F8},
    {"f9", PcKey::F9},
    {"f10", PcKey::F10},
    {"f11", PcKey::F11},
    {"f12", PcKey::F12},
    {"up", PcKey::Up},
    {"down", PcKey::Down},
    {"left", PcKey::Left},
    {"right", PcKey::Right},
    {"home", PcKey::Home},
    {"end", PcKey::End},
    {"pgup", PcKey::PageUp},
    {"pageup", PcKey::PageUp},
    {"pgdn", PcKey::PageDown},
    {"pagedown", PcKey::PageDown},
    {"ins", PcKey::Insert},
    {"insert", PcKey::Insert},
    {"del", PcKey::Delete},
    {"delete", PcKey::Delete},
    {"prtsc", PcKey::PrintScreen},
    {"minus", PcKey::Minus},
    {"equals", PcKey::Equals},
    {"keypad5", PcKey::Keypad5},
};

// The key (and whether Shift is needed) that types a printable ASCII character on a US layout.
std::optional<std::pair<PcKey, bool>> KeyForAscii(uint8_t c) {
  // Subtracting 32 turns a small letter into its capital, so the lookup cannot come back empty
  // here.
  if (c >= 'a' && c <= 'z')
    return std::pair{static_cast<PcKey>(*LetterScan(static_cast<char>(c - 32))), false};
  if (c >= 'A' && c <= 'Z')
    return std::pair{static_cast<PcKey>(*LetterScan(static_cast<char>(c))), true};
  for (const KeyRow& row : kKeys) {
    // Keypad keys are passed over so that a character resolves to the main block: '*' means
    // Shift+8, whatever the order of the table.
    if (row.key == PcKey::KeypadMultiply || row.key == PcKey::KeypadMinus ||
        row.key == PcKey::KeypadPlus || row.key == PcKey::KeypadSlash ||
        row.key == PcKey::KeypadEnter || row.key == PcKey::Keypad5) {
      continue;
    }
    if (row.plain && (row.plain & 0xFF) == c) return std::pair{row.key, false};
    // The shifted word must keep the scan code of the plain one. For '!', Digit1 has 0221h against
    // a plain 0231h: the low byte matches and both scan codes are 02h, so the answer is Digit1
    // with Shift.
    if (row.shift && (row.shift & 0xFF) == c && (row.shift >> 8) == (row.plain >> 8)) {
      return std::pair{row.key, true};
    }
  }
  return std::nullopt;
}

}  // namespace

// When several modifiers are held, Alt wins over Ctrl and Ctrl over Shift, for letters and table
// keys alike. Ctrl+Shift+F1 therefore gives the Ctrl word, 5E00h.
std::optional<BiosKey> TranslateKey(PcKey key, Modifiers mods) {
  const uint8_t code = static_cast<uint8_t>(key);
  // Letters are regular enough to compute: Ctrl gives 1..26, Alt the bare scan code.
  for (std::string_view row : kLetters) {
    for (char letter : row) {
      if (LetterScan(letter) == code) {
        if (mods.alt) return BiosKey{0, code};
        // Ctrl+C gives ASCII 3 with scan code 2Eh.
        if (mods.ctrl) return BiosKey{static_cast<uint8_t>(letter - 'A' + 1), code};
        return BiosKey{static_cast<uint8_t>(mods.shift ? letter : letter + 32), code};
      }
    }
  }
  const KeyRow* row = FindRow(key);
  if (!row) return std::nullopt;
  // A combination the table marks with 0, such as Ctrl+1, ends as an empty result and does not
  // fall back to the plain key.
  if (mods.alt) return FromWord(row->alt);
  if (mods.ctrl) return FromWord(row->ctrl);
  if (mods.shift) return FromWord(row->shift);
  return FromWord(row->plain);
}

std::optional<BiosKey> KeyForCharacter(uint8_t c) {
  switch (c) {
    // ASCII 0 announces an extended key to the reader, so it cannot stand for a typed character.
    case 0:
      return std::nullopt;
    // These four bytes have keys of their own and must be caught before the control-letter rule
    // below. Backspace reports scan code 0Eh, where Ctrl+H would report 23h.
    case 0x08:
      return TranslateKey(PcKey::Backspace);
    case 0x09:
      return TranslateKey(PcKey::Tab);
    case 0x0D:
      return TranslateKey(PcKey::Enter);
    case 0x1B:
      return TranslateKey(PcKey::Escape);
    // From here to 7Fh the pairs equal the Ctrl words in kKeys for backslash, right bracket, 6,
    // minus and Backspace.
    case 0x1C:
      return BiosKey{0x1C, 0x2B};
    case 0x1D:
      return BiosKey{0x1D, 0x1B};
    case 0x1E:
      return BiosKey{0x1E, 0x07};
    case 0x1F:
      return BiosKey{0x1F, 0x0C};
    case 0x7F:
      return BiosKey{0x7F, 0x0E};
    default:
      break;
  }
  // The remaining values are 1 to 1Ah, so the letter stays within A to Z: 3 becomes 'C', scan code
  // 2Eh.
  if (c < 0x1B) return BiosKey{c, *LetterScan(static_cast<char>('A' + c - 1))};
  if (c >= 0x80) return BiosKey{c, 0};  // Alt + keypad digits
  if (auto key = KeyForAscii(c)) {
    // The Shift flag can be dropped, because c already is the shifted character and the scan code
    // is the same either way: '!' gives 21h with 02h.
    return BiosKey{c, static_cast<uint8_t>(key->first)};
  }
  return BiosKey{c, 0};
}

std::optional<BiosKey> KeyForTypedCharacter(char32_t typed) {
  // Above ASCII, Unicode and code page 437 differ: e with an acute accent is E9h in one and 82h in
  // the other. The test also keeps the cast below from cutting a larger value down to a wrong
  // byte.
  if (typed >= 0x80) return std::nullopt;
  return KeyForCharacter(static_cast<uint8_t>(typed));
}

// Accepts modifier prefixes in any order and case, then a key name or a single character. A known
// key can still give nothing: "prtsc" alone has a plain word of 0, while "ctrl-prtsc" gives 7200h.
std::optional<BiosKey> KeyByName(std::string_view name) {
  std::string rest = Lower(name);
  Modifiers mods;
  for (;;) {
    // The size test demands at least one character after the prefix, so a bare "shift-" is not
    // stripped and matches nothing further down.
    if (rest.size() > 6 && rest.rfind("shift-", 0) == 0) {
      mods.shift = true;
      rest.erase(0, 6);
    } else if (rest.size() > 5 && rest.rfind("ctrl-", 0) == 0) {
      mods.ctrl = true;
      rest.erase(0, 5);
    } else if (rest.size() > 4 && rest.rfind("alt-", 0) == 0) {
      mods.alt = true;
      rest.erase(0, 4);
    } else {
      break;
    }
  }
  for (const NamedKey& n : kNames) {
    if (n.name == rest) return TranslateKey(n.key, mods);
  }
  if (rest.size() == 1) {
    const uint8_t c = static_cast<uint8_t>(rest[0]);
    // The input was lowered, so "A" and "a" name the same key and type a small letter; "shift-a"
    // gives the capital.
    if (c >= 'a' && c <= 'z') {
      return TranslateKey(static_cast<PcKey>(*LetterScan(static_cast<char>(c - 32))), mods);
    }
    if (auto key = KeyForAscii(c)) {
      Modifiers m = mods;
      // Adds the Shift that the character itself needs to the prefixes given. "!" alone becomes
      // Shift+1, while "ctrl-^" sets both flags on the 6 key and, as Ctrl wins, gives 071Eh.
      m.shift = m.shift || key->second;
      return TranslateKey(key->first, m);
    }
  }
  return std::nullopt;
}

}  // namespace pc
