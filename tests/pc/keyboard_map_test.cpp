// The host side of keys: physical keys with Shift, Ctrl and Alt, and characters, turned into BIOS
// keystrokes by the keyboard map, arrive at the key reader as the codes the program expects.

#include "pc/keyboard_map.h"

#include <gtest/gtest.h>

#include <string>

#include "input/key_reader.h"
#include "tests/input/input_rig.h"

namespace {

using input::KeyCode;
using input_test::InputRig;
using pc::Modifiers;
using pc::PcKey;

// Follows a key press from the host to the program: TranslateKey or KeyForCharacter gives a BIOS
// keystroke (character and scan code), the test pushes it into the machine's keyboard buffer, and
// the key reader must return the expected code. Most tests only build a table and hand it to
// ExpectCodes. One rig serves a whole table, so each case must use up exactly what it pushed
// before the next one starts. The three flags in these constants are Shift, Ctrl and Alt, in that
// order.
constexpr Modifiers kPlain{}, kShift{true, false, false}, kCtrl{false, true, false},
    kAlt{false, false, true};

// One key press and the code the reader should return for it. The table of dropped keys fills code
// with 0 and does not compare it.
struct KeyCase {
  PcKey key;
  Modifiers mods;
  KeyCode code;
};

// Names only the first modifier that is set, which is enough because no case here combines two.
// The key appears as its PcKey number.
std::string Describe(const KeyCase& c) {
  std::string s = c.mods.shift ? "Shift-" : c.mods.ctrl ? "Ctrl-" : c.mods.alt ? "Alt-" : "";
  return s + "key " + std::to_string(static_cast<int>(c.key));
}

// Each key is followed by a plain 'z' as a marker. If the key were dropped, the first read would
// already return 'z'; if it produced an extra code, the second read would return that instead of
// 'z'.
void ExpectCodes(const std::vector<KeyCase>& cases) {
  InputRig rig;
  for (const KeyCase& c : cases) {
    const auto bios = pc::TranslateKey(c.key, c.mods);
    // A failed assertion leaves this function, so the remaining cases are skipped and the empty
    // result is not dereferenced below.
    ASSERT_TRUE(bios) << Describe(c);
    rig.machine.Keys().Push(*bios);
    rig.machine.Keys().Push({'z', 0x2C});
    EXPECT_EQ(rig.keys.ReadKeyCode(), c.code) << Describe(c);
    EXPECT_EQ(rig.keys.ReadKeyCode(), 'z') << Describe(c) << " left something behind";
  }
}

TEST(KeyboardMapToCodes, AltLetters) {
  const std::string rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  const int firstCode[] = {144, 158, 172};
  std::vector<KeyCase> cases;
  for (int row = 0; row < 3; ++row) {
    // PcKey values along a letter row are consecutive scan codes, and each expected code is the
    // scan code plus 128. D is the third key of the second row: 0x1E + 2 = 32, giving 158 + 2 =
    // 160.
    const int firstScan = row == 0 ? 0x10 : row == 1 ? 0x1E : 0x2C;
    for (size_t i = 0; i < rows[row].size(); ++i) {
      cases.push_back({static_cast<PcKey>(firstScan + static_cast<int>(i)), kAlt,
                       static_cast<KeyCode>(firstCode[row] + static_cast<int>(i))});
    }
  }
  ExpectCodes(cases);
  // Alt-D in particular, the field editor's clear key.
  ExpectCodes({{PcKey::D, kAlt, input::KeyAltD}});
}

TEST(KeyboardMapToCodes, AltDigitsMinusAndEquals) {
  // The run from Alt-1 reaches 255 at Alt-8, the largest value eight bits can hold, so Alt-9
  // carries on from 134 instead.
  ExpectCodes({
      {PcKey::Digit1, kAlt, 248},
      {PcKey::Digit2, kAlt, 249},
      {PcKey::Digit3, kAlt, 250},
      {PcKey::Digit4, kAlt, 251},
      {PcKey::Digit5, kAlt, 252},
      {PcKey::Digit6, kAlt, 253},
      {PcKey::Digit7, kAlt, 254},
      {PcKey::Digit8, kAlt, 255},
      {PcKey::Digit9, kAlt, 134},
      {PcKey::Digit0, kAlt, 135},
      {PcKey::Minus, kAlt, 136},
      {PcKey::Equals, kAlt, 137},
  });
}

TEST(KeyboardMapToCodes, FunctionKeysWithShiftCtrlAlt) {
  std::vector<KeyCase> cases;
  // F1 to F10 are consecutive in PcKey, and each modifier has its own run of ten codes. Shift-F3
  // has i = 2 and so gives 214.
  for (int i = 0; i < 10; ++i) {
    const auto key = static_cast<PcKey>(static_cast<int>(PcKey::F1) + i);
    cases.push_back({key, kPlain, static_cast<KeyCode>(187 + i)});
    cases.push_back({key, kShift, static_cast<KeyCode>(212 + i)});
    cases.push_back({key, kCtrl, static_cast<KeyCode>(222 + i)});
    cases.push_back({key, kAlt, static_cast<KeyCode>(232 + i)});
  }
  // F11 and F12 land on 139..146, sharing 143..146 with Shift-Tab and Alt-Q, Alt-W, Alt-E.
  cases.insert(cases.end(), {{PcKey::F11, kPlain, 139},
                             {PcKey::F12, kPlain, 140},
                             {PcKey::F11, kShift, 141},
                             {PcKey::F12, kShift, 142},
                             {PcKey::F11, kCtrl, 143},
                             {PcKey::F12, kCtrl, 144},
                             {PcKey::F11, kAlt, 145},
                             {PcKey::F12, kAlt, 146},
                             {PcKey::Tab, kShift, 143}});
  ExpectCodes(cases);
}

TEST(KeyboardMapToCodes, CursorAndEditingKeys) {
  // The Ctrl codes run from 242 to 247, except Ctrl-PageUp, which is 138.
  ExpectCodes({
      {PcKey::Home, kPlain, 199},
      {PcKey::Up, kPlain, 200},
      {PcKey::PageUp, kPlain, 201},
      {PcKey::Left, kPlain, 203},
      {PcKey::Right, kPlain, 205},
      {PcKey::End, kPlain, 207},
      {PcKey::Down, kPlain, 208},
      {PcKey::PageDown, kPlain, 209},
      {PcKey::Insert, kPlain, 210},
      {PcKey::Delete, kPlain, 211},
      {PcKey::Left, kCtrl, 243},
      {PcKey::Right, kCtrl, 244},
      {PcKey::End, kCtrl, 245},
      {PcKey::PageDown, kCtrl, 246},
      {PcKey::Home, kCtrl, 247},
      {PcKey::PageUp, kCtrl, 138},
      {PcKey::PrintScreen, kCtrl, 242},
      // Control characters the program reacts to.
      {PcKey::Backspace, kPlain, 8},
      {PcKey::Tab, kPlain, 9},
      {PcKey::Enter, kPlain, 13},
      {PcKey::KeypadEnter, kPlain, 13},
      {PcKey::Escape, kPlain, 27},
      {PcKey::S, kCtrl, 19},
  });
}

TEST(KeyboardMapToCodes, ExtendedKeysTheReaderDropsAreExtendedInTheMap) {
  // Keys the table leaves out still reach the reader as extended keys (0, scan), so they are
  // dropped rather than typed as characters.
  const KeyCase dropped[] = {{PcKey::Up, kCtrl, 0},       {PcKey::Down, kAlt, 0},
                             {PcKey::Insert, kCtrl, 0},   {PcKey::Delete, kAlt, 0},
                             {PcKey::Keypad5, kCtrl, 0},  {PcKey::Escape, kAlt, 0},
                             {PcKey::Backspace, kAlt, 0}, {PcKey::Enter, kAlt, 0}};
  InputRig rig;
  for (const KeyCase& c : dropped) {
    const auto bios = pc::TranslateKey(c.key, c.mods);
    ASSERT_TRUE(bios) << Describe(c);
    // A zero character marks an extended key; the next check confirms that its scan code has no
    // program code.
    EXPECT_EQ(bios->ascii, 0) << Describe(c);
    EXPECT_FALSE(input::ExtendedKeyCode(bios->scan)) << Describe(c);
    rig.machine.Keys().Push(*bios);
    rig.machine.Keys().Push({'z', 0x2C});
    // The first read already returns the marker, so the reader skips a dropped key by itself and
    // does not report a 0 to its caller.
    EXPECT_EQ(rig.keys.ReadKeyCode(), 'z') << Describe(c);
  }
}

TEST(KeyboardMapToCodes, EveryCharacterTypesItself) {
  // Printable ASCII through its key, control characters as Ctrl-letters and the like, 128..255
  // with Alt and the keypad (which gives no scan code): each arrives as its own code.
  InputRig rig;
  // Starts at 1 because a zero character means an extended key. The counter is an int so that it
  // can reach 256 and end the loop.
  for (int c = 1; c < 256; ++c) {
    const auto bios = pc::KeyForCharacter(static_cast<uint8_t>(c));
    ASSERT_TRUE(bios) << c;
    EXPECT_EQ(bios->ascii, c);
    if (c >= 128) {
      EXPECT_EQ(bios->scan, 0) << c;
    }
    rig.machine.Keys().Push(*bios);
    // Codes from 128 up overlap those of extended keys: character 144 arrives as the same number
    // as Alt-Q.
    EXPECT_EQ(rig.keys.ReadKeyCode(), c);
  }
}

TEST(KeyboardMapToCodes, LettersFollowShiftAndCtrl) {
  // Ctrl turns a letter into its place in the alphabet, A to 1 and Z to 26, while Shift on digits
  // and signs follows the US layout.
  ExpectCodes({{PcKey::A, kPlain, 'a'},
               {PcKey::A, kShift, 'A'},
               {PcKey::A, kCtrl, 1},
               {PcKey::Z, kCtrl, 26},
               {PcKey::N, kShift, 'N'},
               {PcKey::Y, kPlain, 'y'},
               {PcKey::Digit1, kShift, '!'},
               {PcKey::Minus, kPlain, '-'},
               {PcKey::Equals, kShift, '+'},
               {PcKey::Period, kPlain, '.'},
               {PcKey::Space, kPlain, ' '}});
}

}  // namespace
