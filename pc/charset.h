#pragma once
// Code page 437, the PC's character set, and its Unicode equivalents; UTF-8 in both directions.
// Every place that turns text between the machine's bytes and the outside world's UTF-8 (the
// terminal, the door, scripts, font tables) comes through here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// Unicode code point to CP437 byte; nullopt when CP437 has no such character. Control codes
// 0..31 map to themselves; a few look-alikes that terminals send are accepted too.
std::optional<uint8_t> UnicodeToCp437(char32_t codePoint);
// CP437 byte to Unicode, with the IBM glyphs for control codes 1..31 and 127 (0 is a space).
char32_t Cp437ToUnicode(uint8_t byte);

// Appends the UTF-8 form of a code point (1 to 4 bytes).
void AppendUtf8(std::string& out, char32_t codePoint);
// Decodes the well-formed UTF-8 sequence that starts at text[at] and moves `at` past it. A
// malformed one (a stray continuation byte, a cut-short or overlong sequence, a surrogate, a code
// point beyond U+10FFFF) gives nullopt and moves `at` on by one byte, so the caller decides what
// a bad byte means. `at` must be below text.size().
std::optional<char32_t> DecodeUtf8(std::string_view text, size_t& at);

}  // namespace pc
