// Code page 437 <-> Unicode and UTF-8 in both directions.

#include "pc/charset.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(Charset, Cp437RoundTripsThroughUnicode) {
  for (int b = 1; b < 256; ++b) {
    const char32_t u = pc::Cp437ToUnicode(static_cast<uint8_t>(b));
    auto back = pc::UnicodeToCp437(u);
    ASSERT_TRUE(back) << b;
    if (b >= 0x20) {
      EXPECT_EQ(*back, b) << b;
    }
  }
  EXPECT_EQ(pc::Cp437ToUnicode(0xC4), U'─');
  EXPECT_EQ(pc::Cp437ToUnicode(0xB1), U'▒');
  EXPECT_EQ(*pc::UnicodeToCp437(U'é'), 0x82);
  EXPECT_FALSE(pc::UnicodeToCp437(U'€'));
}

// Every code point CP437 maps to, and the ends of each UTF-8 length, survive encode and decode.
TEST(Charset, Utf8RoundTrips) {
  std::vector<char32_t> points = {0x00, 0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF};
  for (int b = 0; b < 256; ++b) points.push_back(pc::Cp437ToUnicode(static_cast<uint8_t>(b)));
  for (char32_t cp : points) {
    std::string utf8;
    pc::AppendUtf8(utf8, cp);
    const size_t want = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    EXPECT_EQ(utf8.size(), want) << std::hex << static_cast<uint32_t>(cp);
    size_t at = 0;
    EXPECT_EQ(pc::DecodeUtf8(utf8, at), std::optional<char32_t>(cp))
        << std::hex << static_cast<uint32_t>(cp);
    EXPECT_EQ(at, utf8.size());
  }
}

// A malformed sequence gives nothing and moves on by exactly one byte, so the byte after a bad
// lead is looked at again (it may start a good sequence).
TEST(Charset, MalformedUtf8IsRefusedOneByteAtATime) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"stray continuation", "\x80"},
      {"overlong two bytes", "\xC0\xAF"},
      {"overlong three bytes", "\xE0\x80\xAF"},
      {"overlong four bytes", "\xF0\x80\x80\xAF"},
      {"surrogate", "\xED\xA0\x80"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
      {"lead F5h", "\xF5\x80\x80\x80"},
      {"cut short", "\xE2\x94"},
      {"continuation missing", "\xE2\x41\x41"},
  };
  for (const Case& c : cases) {
    size_t at = 0;
    EXPECT_EQ(pc::DecodeUtf8(c.bytes, at), std::nullopt) << c.name;
    EXPECT_EQ(at, 1u) << c.name;
  }
  // After the bad lead, the ASCII letter that cut it short is read as itself.
  const std::string text =
      "\xE2"
      "A\xE2\x94\x80";
  size_t at = 1;
  EXPECT_EQ(pc::DecodeUtf8(text, at), std::optional<char32_t>(U'A'));
  EXPECT_EQ(pc::DecodeUtf8(text, at), std::optional<char32_t>(U'─'));
  EXPECT_EQ(at, text.size());
}

}  // namespace
