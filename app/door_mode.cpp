#include "app/door_mode.h"

#include <cstdint>
#include <optional>

#include "pc/charset.h"

namespace app {

namespace {

bool PrintableCp437(uint8_t c) { return c >= 0x20 && c != 0x7F && c != 0xFF; }

// The code points of `s` when it is well-formed UTF-8 with at least one character beyond ASCII;
// nullopt for plain ASCII and for anything that is not UTF-8 (then it is taken as CP437).
std::optional<std::u32string> DecodeUtf8(std::string_view s) {
  std::u32string out;
  bool beyondAscii = false;
  for (size_t i = 0; i < s.size();) {
    const auto cp = pc::DecodeUtf8(s, i);
    if (!cp) return std::nullopt;
    beyondAscii = beyondAscii || *cp >= 0x80;
    out += *cp;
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
