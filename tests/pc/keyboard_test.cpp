// The one mapping from keys and characters to BIOS keystrokes.

#include <gtest/gtest.h>

#include "pc/keyboard_map.h"

namespace {

using pc::BiosKey;

// The pairs hold the ASCII byte first, the scan code second. Keys without a character have 0 in
// the first byte, and a modifier may change either half: F11 gives 0x85 and Ctrl-F11 0x89, while
// Ctrl-S turns the character into 0x13, the low five bits of 'S'.
TEST(KeyboardMap, NamedKeysGiveTheBiosPairs) {
  struct Case {
    const char* name;
    BiosKey key;
  };
  const Case cases[] = {
      {"Enter", {0x0D, 0x1C}},   {"Esc", {0x1B, 0x01}},       {"F10", {0, 0x44}},
      {"Up", {0, 0x48}},         {"Down", {0, 0x50}},         {"Ctrl-S", {0x13, 0x1F}},
      {"Alt-D", {0, 0x20}},      {"Shift-F1", {0, 0x54}},     {"Ctrl-F10", {0, 0x67}},
      {"Alt-F12", {0, 0x8C}},    {"F11", {0, 0x85}},          {"Ctrl-F11", {0, 0x89}},
      {"Alt-1", {0, 0x78}},      {"Alt-9", {0, 0x80}},        {"Alt-0", {0, 0x81}},
      {"Alt-Minus", {0, 0x82}},  {"Alt-Equals", {0, 0x83}},   {"Ctrl-Left", {0, 0x73}},
      {"Ctrl-Right", {0, 0x74}}, {"Ctrl-PgUp", {0, 0x84}},    {"Ctrl-End", {0, 0x75}},
      {"Shift-Tab", {0, 0x0F}},  {"Ins", {0, 0x52}},          {"Del", {0, 0x53}},
      {"PgDn", {0, 0x51}},       {"Backspace", {0x08, 0x0E}}, {"Ctrl-PrtSc", {0, 0x72}},
      {"Alt-M", {0, 0x32}},      {"Ctrl-C", {0x03, 0x2E}},    {"Space", {0x20, 0x39}},
  };
  for (const Case& c : cases) {
    auto k = pc::KeyByName(c.name);
    // Stops at the first unknown name, because the next line dereferences the result.
    ASSERT_TRUE(k) << c.name;
    EXPECT_EQ(*k, c.key) << c.name;
  }
  // An unknown modifier gives no key at all, not plain X.
  EXPECT_FALSE(pc::KeyByName("Hyper-X"));
  EXPECT_FALSE(pc::KeyByName("Ctrl-1"));  // the BIOS ignores it
}

// Both cases of a letter share a scan code, so only the character byte tells 'a' from 'A', both
// 0x1E.
TEST(KeyboardMap, CharactersAreTypedOnTheirKeys) {
  EXPECT_EQ(*pc::KeyForCharacter('a'), (BiosKey{'a', 0x1E}));
  EXPECT_EQ(*pc::KeyForCharacter('A'), (BiosKey{'A', 0x1E}));
  EXPECT_EQ(*pc::KeyForCharacter('!'), (BiosKey{'!', 0x02}));
  EXPECT_EQ(*pc::KeyForCharacter('"'), (BiosKey{'"', 0x28}));
  EXPECT_EQ(*pc::KeyForCharacter(13), (BiosKey{13, 0x1C}));
  EXPECT_EQ(*pc::KeyForCharacter(19), (BiosKey{19, 0x1F}));   // Ctrl-S
  EXPECT_EQ(*pc::KeyForCharacter(0xA0), (BiosKey{0xA0, 0}));  // Alt + keypad: no scan code
  // Zero marks a keystroke without a character, so it has no key of its own.
  EXPECT_FALSE(pc::KeyForCharacter(0));
}

}  // namespace
