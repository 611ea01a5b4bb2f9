// The page's keyboard and mouse events as the machine receives them.

#include "host/web/web_input.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "pc/clock.h"
#include "pc/keyboard_map.h"
#include "pc/machine.h"

namespace {

struct KeyCase {
  const char* code;
  const char* key;
  bool shift, ctrl, alt;
  // The keystroke by its script name, or a typed character; neither: the key is left to the
  // browser.
  const char* named;
  char typed;
};

std::optional<pc::BiosKey> Delivered(pc::Machine& machine) {
  if (machine.Keys().Empty()) return std::nullopt;
  pc::Registers r;
  r.AX = 0x0000;  // INT 16h: read a keystroke
  machine.Interrupt(0x16, r);
  return pc::BiosKey{static_cast<uint8_t>(r.AX & 0xFF), static_cast<uint8_t>(r.AX >> 8)};
}

const KeyCase kKeys[] = {
    // Typed characters come from the event's text, so the visitor's layout counts.
    {"KeyA", "a", false, false, false, nullptr, 'a'},
    {"KeyA", "A", true, false, false, nullptr, 'A'},
    {"KeyQ", "@", false, false, false, nullptr, '@'},  // a layout with @ where Q is
    {"Digit2", "\"", true, false, false, nullptr, '"'},
    {"Space", " ", false, false, false, nullptr, ' '},
    {"Numpad7", "7", false, false, false, nullptr, '7'},  // Num Lock on
    // The keys the program reads as keys, which the browser would otherwise keep.
    {"F10", "F10", false, false, false, "F10", 0},
    {"KeyS", "s", false, true, false, "Ctrl-S", 0},
    {"Escape", "Escape", false, false, false, "Esc", 0},
    {"Tab", "Tab", true, false, false, "Shift-Tab", 0},
    {"Enter", "Enter", false, false, false, "Enter", 0},
    {"NumpadEnter", "Enter", false, false, false, "Enter", 0},
    {"Backspace", "Backspace", false, false, false, "Backspace", 0},
    {"ArrowUp", "ArrowUp", false, false, false, "Up", 0},
    {"PageDown", "PageDown", false, false, false, "PgDn", 0},
    {"Numpad7", "Home", false, false, false, "Home", 0},  // Num Lock off
    {"F1", "F1", true, false, false, "Shift-F1", 0},
    {"F12", "F12", false, false, false, "F12", 0},
    {"KeyD", "d", false, false, true, "Alt-D", 0},
    {"ArrowLeft", "ArrowLeft", false, true, false, "Ctrl-Left", 0},
    // Left to the browser: modifiers alone, dead keys, keys the PC did not have, and every
    // character beyond ASCII, those code page 437 has too: each would reach the program as an
    // extended key's code (U+2500 is CP437 C4h, the code of F10; U+2190 is the glyph of Esc).
    {"ShiftLeft", "Shift", true, false, false, nullptr, 0},
    {"BracketLeft", "Dead", false, false, false, nullptr, 0},
    {"AudioVolumeUp", "AudioVolumeUp", false, false, false, nullptr, 0},
    {"KeyE", "\xE2\x82\xAC", false, false, false, nullptr, 0},   // the euro sign
    {"Digit2", "\xC3\xA9", false, false, false, nullptr, 0},     // e acute, a French layout
    {"Quote", "\xC3\x84", true, false, false, nullptr, 0},       // A umlaut, a German layout
    {"Minus", "\xE2\x94\x80", false, false, false, nullptr, 0},  // a box-drawing line
    {"KeyY", "\xE2\x86\x90", false, false, false, nullptr, 0},   // a left arrow
};

class PageKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PageKeys, ReachTheMachineThroughTheKeyboardMap) {
  const KeyCase& c = GetParam();
  pc::VirtualClock clock;
  pc::Machine machine(clock);
  host::web::WebInput input(machine, true);
  const bool taken = input.KeyDown({c.code, c.key, c.shift, c.ctrl, c.alt});
  const auto got = Delivered(machine);
  if (c.named) {
    const auto want = pc::KeyByName(c.named);
    ASSERT_TRUE(want.has_value()) << c.named;
    EXPECT_TRUE(taken);
    EXPECT_EQ(got, want);
  } else if (c.typed) {
    EXPECT_TRUE(taken);
    EXPECT_EQ(got, pc::KeyForCharacter(static_cast<uint8_t>(c.typed)));
  } else {
    EXPECT_FALSE(taken);
    EXPECT_EQ(got, std::nullopt);
  }
  EXPECT_TRUE(machine.Keys().Empty()) << "one event, one keystroke";
}

INSTANTIATE_TEST_SUITE_P(Table, PageKeys, ::testing::ValuesIn(kKeys), [](const auto& test) {
  std::string name = std::string(test.param.code) + "_" + std::to_string(test.index);
  for (char& ch : name) {
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
});

TEST(PageKeys, EveryLetterAndDigitKeyWithCtrlOrAltIsTheKeyItNames) {
  pc::VirtualClock clock;
  pc::Machine machine(clock);
  host::web::WebInput input(machine, true);
  for (char c = 'A'; c <= 'Z'; ++c) {
    const std::string code = std::string("Key") + c;
    const std::string name = std::string("Alt-") + c;
    input.KeyDown({code, std::string(1, static_cast<char>(c - 'A' + 'a')), false, false, true});
    EXPECT_EQ(Delivered(machine), pc::KeyByName(name)) << code;
  }
  for (char c = '0'; c <= '9'; ++c) {
    const std::string code = std::string("Digit") + c;
    const std::string name = std::string("Alt-") + c;
    input.KeyDown({code, std::string(1, c), false, false, true});
    EXPECT_EQ(Delivered(machine), pc::KeyByName(name)) << code;
  }
}

TEST(PageMouse, MotionIsScaledToMickeysAndKeepsItsRemainder) {
  pc::VirtualClock clock;
  pc::Machine machine(clock);
  host::web::WebInput input(machine, true);
  const int x0 = machine.Mouse().X(), y0 = machine.Mouse().Y();
  // Shown at 1280x800: two page pixels are one mickey either way (and two vertical mickeys one
  // unit of the driver's 640x200 screen).
  EXPECT_FALSE(input.Motion(1, 1, 1280, 800));  // half a mickey each way: not yet
  EXPECT_TRUE(input.Motion(1, 1, 1280, 800));
  EXPECT_EQ(machine.Mouse().X() - x0, 1);
  EXPECT_TRUE(input.Motion(0, 2, 1280, 800));
  EXPECT_EQ(machine.Mouse().Y() - y0, 1);
  // Nine moves of 8/9 of a mickey make eight whole ones, not seven.
  const int x1 = machine.Mouse().X();
  for (int i = 0; i < 9; ++i) input.Motion(1, 0, 720, 400);
  EXPECT_EQ(machine.Mouse().X() - x1, 8);
}

TEST(PageMouse, ButtonsChangeOnceAndAreReleasedWhenTheFocusGoes) {
  pc::VirtualClock clock;
  pc::Machine machine(clock);
  host::web::WebInput input(machine, true);
  EXPECT_TRUE(input.Buttons(1));
  EXPECT_FALSE(input.Buttons(1));
  EXPECT_TRUE(input.Buttons(1 | 2));
  EXPECT_EQ(machine.Mouse().Buttons(), 3);
  EXPECT_TRUE(input.FocusLost());
  EXPECT_EQ(machine.Mouse().Buttons(), 0);
  EXPECT_FALSE(input.FocusLost());
}

TEST(PageMouse, WithoutAMouseDriverTheMouseIsIgnored) {
  pc::VirtualClock clock;
  pc::Machine machine(clock);
  host::web::WebInput input(machine, false);
  const uint64_t events = machine.Mouse().Events();
  EXPECT_FALSE(input.Motion(100, 100, 720, 400));
  EXPECT_FALSE(input.Buttons(1));
  EXPECT_EQ(machine.Mouse().Events(), events);
}

}  // namespace
