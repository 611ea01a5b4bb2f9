#include "app/door_mode.h"

#include <cstdint>
#include <optional>

#include "pc/keyboard_map.h"

namespace app {

namespace {

bool PrintableCp437(uint8_t c) { return c >= 0x20 && c != 0x7F && c != 0xFF; }

// The code points of `s` when it is well-formed UTF-8 with at least one character beyond ASCII;
// nullopt for plain ASCII and for anything that is not UTF-8 (then it is taken as CP437).
std::optional<std::u32string> DecodeUtf8(std::string_view s) {
  std::u32string out;
  bool beyondAscii = false;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<uint8_t>(s[i]);
    if (b < 0x80) {
      out += b;
      ++i;
      continue;
    }
    int n = 0;
    char32_t cp = 0, least = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      n = 1, cp = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 2, cp = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3, cp = b & 0x07, least = 0x10000;
    } else {
      return std::nullopt;
    }
    if (i + static_cast<size_t>(n) >= s.size()) return std::nullopt;  // cut short
    for (int k = 1; k <= n; ++k) {
      const auto c = static_cast<uint8_t>(s[i + static_cast<size_t>(k)]);
      if ((c & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    out += cp;
    beyondAscii = true;
    i += static_cast<size_t>(n) + 1;
  }
  if (!beyondAscii) return std::nullopt;
  return out;
}

}  // namespace

std::string SanitiseAlias(std::string_view raw, size_t maxLength) {
  std::string cp437;
  if (auto text = DecodeUtf8(raw)) {
    for (char32_t cp : *text) {
      if (cp < 0x80) {
        cp437 += static_cast<char>(cp);
      } else if (auto c = pc::UnicodeToCp437(cp)) {
        cp437 += static_cast<char>(*c);
      }
    }
  } else {
    cp437 = raw;
  }
  std::string kept;
  for (char c : cp437) {
    if (PrintableCp437(static_cast<uint8_t>(c))) kept += c;
  }
  const size_t first = kept.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  kept.erase(0, first);
  if (kept.size() > maxLength) kept.resize(maxLength);
  kept.erase(kept.find_last_not_of(' ') + 1);
  return kept;
}

}  // namespace app
