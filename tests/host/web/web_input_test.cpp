// The page's keyboard and mouse events as the machine receives them.

#include "host/web/web_input.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/keyboard_map.h"
#include "pc/machine.h"

namespace {

using host::web::KeyUse;

struct KeyCase {
  const char* code;
  const char* key;
  bool shift, ctrl, alt;
  // The keystroke by its script name, or a typed character; neither: the key is left to the
  // browser, or (a character beyond ASCII) kept from it and dropped.
  const char* named;
  char typed;
  KeyUse use = KeyUse::Browser;
  bool meta = false;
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
    {"KeyA", "a", false, false, false, nullptr, 'a', KeyUse::Character},
    {"KeyA", "A", true, false, false, nullptr, 'A', KeyUse::Character},
    {"KeyQ", "@", false, false, false, nullptr, '@',
     KeyUse::Character},  // a layout with @ where Q is
    {"Digit2", "\"", true, false, false, nullptr, '"', KeyUse::Character},
    {"Space", " ", false, false, false, nullptr, ' ', KeyUse::Character},
    {"Numpad7", "7", false, false, false, nullptr, '7', KeyUse::Character},  // Num Lock on
    // The keys the program reads as keys, which the browser would otherwise keep.
    {"F10", "F10", false, false, false, "F10", 0, KeyUse::Key},
    {"KeyS", "s", false, true, false, "Ctrl-S", 0, KeyUse::Key},
    {"Escape", "Escape", false, false, false, "Esc", 0, KeyUse::Key},
    {"Enter", "Enter", false, false, false, "Enter", 0, KeyUse::Key},
    {"NumpadEnter", "Enter", false, false, false, "Enter", 0, KeyUse::Key},
    {"Backspace", "Backspace", false, false, false, "Backspace", 0, KeyUse::Key},
    {"ArrowUp", "ArrowUp", false, false, false, "Up", 0, KeyUse::Key},
    {"PageDown", "PageDown", false, false, false, "PgDn", 0, KeyUse::Key},
    {"Numpad7", "Home", false, false, false, "Home", 0, KeyUse::Key},  // Num Lock off
    {"F1", "F1", true, false, false, "Shift-F1", 0, KeyUse::Key},
    {"F4", "F4", false, false, false, "F4", 0, KeyUse::Key},
    {"KeyC", "c", false, true, false, "Ctrl-C", 0, KeyUse::Key},
    {"KeyV", "v", false, false, true, "Alt-V", 0, KeyUse::Key},
    {"ArrowLeft", "ArrowLeft", false, false, false, "Left", 0, KeyUse::Key},
    {"Insert", "Insert", false, false, false, "Ins", 0, KeyUse::Key},
    // AltGr (Ctrl+Alt on Windows) and Option on a Mac: the character the layout produced.
    {"KeyQ", "@", false, true, true, nullptr, '@', KeyUse::Character},     // German AltGr-Q
    {"Digit8", "[", false, true, true, nullptr, '[', KeyUse::Character},   // German AltGr-8
    {"Digit5", "[", false, false, true, nullptr, '[', KeyUse::Character},  // German Mac Option-5
    {"KeyL", "@", false, false, true, nullptr, '@', KeyUse::Character},    // German Mac Option-L
    {"Digit7", "{", true, false, true, nullptr, '{', KeyUse::Character},   // Nordic Mac
    {"KeyQ", "q", false, true, true, "Ctrl-Alt-Q", 0, KeyUse::Key},        // US Ctrl+Alt+Q
    {"KeyE", "\xE2\x82\xAC", false, true, true, nullptr, 0, KeyUse::LeftOut},  // AltGr-E: euro
    {"KeyD", "d", false, false, true, "Alt-D", 0, KeyUse::Key},
    {"ArrowLeft", "ArrowLeft", false, true, false, "Ctrl-Left", 0, KeyUse::Key},
    // Characters beyond ASCII are dropped, those code page 437 has too: each would reach the
    // program as an extended key's code (U+2500 is CP437 C4h, the code of F10; U+2190 is the
    // glyph of Esc). The page keeps them from the browser and says once that one was left out.
    {"KeyE", "\xE2\x82\xAC", false, false, false, nullptr, 0, KeyUse::LeftOut},  // the euro sign
    {"Digit2", "\xC3\xA9", false, false, false, nullptr, 0, KeyUse::LeftOut},    // e acute, French
    {"Quote", "\xC3\x84", true, false, false, nullptr, 0, KeyUse::LeftOut},      // A umlaut, German
    {"Minus", "\xE2\x94\x80", false, false, false, nullptr, 0,
     KeyUse::LeftOut},  // a box-drawing line
    {"KeyY", "\xE2\x86\x90", false, false, false, nullptr, 0, KeyUse::LeftOut},  // a left arrow
    // Left to the browser: modifiers alone, dead keys, keys the PC did not have, and the
    // browser's own keys (reload, full screen, tools, zoom, address bar, find, print, tabs,
    // windows, paste, history, focus moves).
    {"ShiftLeft", "Shift", true, false, false, nullptr, 0, KeyUse::Browser},
    {"ControlLeft", "Control", false, true, false, nullptr, 0, KeyUse::Browser},
    {"AltRight", "AltGraph", false, true, true, nullptr, 0, KeyUse::Browser},
    {"BracketLeft", "Dead", false, false, false, nullptr, 0, KeyUse::Browser},
    {"AudioVolumeUp", "AudioVolumeUp", false, false, false, nullptr, 0, KeyUse::Browser},
    {"MediaPlayPause", "MediaPlayPause", false, false, false, nullptr, 0, KeyUse::Browser},
    {"Tab", "Tab", false, false, false, nullptr, 0, KeyUse::Browser},
    {"Tab", "Tab", true, false, false, nullptr, 0, KeyUse::Browser},
    {"F5", "F5", false, false, false, nullptr, 0, KeyUse::Browser},
    {"F11", "F11", false, false, false, nullptr, 0, KeyUse::Browser},
    {"F12", "F12", false, false, false, nullptr, 0, KeyUse::Browser},
    {"KeyR", "r", false, true, false, nullptr, 0, KeyUse::Browser},
    {"KeyI", "I", true, true, false, nullptr, 0, KeyUse::Browser},
    {"Equal", "=", false, true, false, nullptr, 0, KeyUse::Browser},
    {"Equal", "+", true, true, false, nullptr, 0, KeyUse::Browser},
    {"Minus", "-", false, true, false, nullptr, 0, KeyUse::Browser},
    {"Digit0", "0", false, true, false, nullptr, 0, KeyUse::Browser},
    {"NumpadAdd", "+", false, true, false, nullptr, 0, KeyUse::Browser},
    {"KeyL", "l", false, true, false, nullptr, 0, KeyUse::Browser},
    {"KeyF", "f", false, true, false, nullptr, 0, KeyUse::Browser},
    {"KeyP", "p", false, true, false, nullptr, 0, KeyUse::Browser},
    {"KeyT", "t", false, true, false, nullptr, 0, KeyUse::Browser},
    {"KeyW", "w", false, true, false, nullptr, 0, KeyUse::Browser},
    {"KeyN", "n", false, true, false, nullptr, 0, KeyUse::Browser},
    {"KeyV", "v", false, true, false, nullptr, 0, KeyUse::Browser},
    {"KeyW", "r", false, true, false, nullptr, 0, KeyUse::Browser},  // reload where R is on W
    {"Insert", "Insert", true, false, false, nullptr, 0, KeyUse::Browser},
    {"ArrowLeft", "ArrowLeft", false, false, true, nullptr, 0, KeyUse::Browser},
    {"ArrowRight", "ArrowRight", false, false, true, nullptr, 0, KeyUse::Browser},
    {"KeyV", "v", false, false, false, nullptr, 0, KeyUse::Browser, true},  // Cmd-V
    {"KeyS", "s", false, false, false, nullptr, 0, KeyUse::Browser, true},  // Cmd-S
};

class PageKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PageKeys, ReachTheMachineThroughTheKeyboardMap) {
  const KeyCase& c = GetParam();
  pc::VirtualClock clock;
  pc::Machine machine(clock);
  host::web::WebInput input(machine, true);
  const host::web::KeyEvent event{c.code, c.key, c.shift, c.ctrl, c.alt, c.meta};
  // Decided from the event alone, as the page asks before the program runs.
  EXPECT_EQ(host::web::DecideKey(event).use, c.use);
  EXPECT_EQ(input.KeyDown(event), c.use);
  const auto got = Delivered(machine);
  if (c.named) {
    const auto want = pc::KeyByName(c.named);
    ASSERT_TRUE(want.has_value()) << c.named;
    EXPECT_EQ(got, want);
  } else if (c.typed) {
    EXPECT_EQ(got, pc::KeyForCharacter(static_cast<uint8_t>(c.typed)));
  } else {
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

// Keystrokes as the BIOS would hand them over, by script name ("Enter") or character.
std::vector<pc::BiosKey> Keystrokes(std::initializer_list<const char*> names) {
  std::vector<pc::BiosKey> out;
  for (const char* name : names) {
    out.push_back(std::string_view(name).size() == 1
                      ? *pc::KeyForCharacter(static_cast<uint8_t>(name[0]))
                      : *pc::KeyByName(name));
  }
  return out;
}

struct TextCase {
  const char* text;
  std::vector<pc::BiosKey> keys;
  int leftOut;
};

TEST(PageText, LineEndsAreEnterAndOtherControlsAndNonAsciiAreDropped) {
  const TextCase cases[] = {
      {"ab", Keystrokes({"a", "b"}), 0},
      {"a\r\nb\nc\rd", Keystrokes({"a", "Enter", "b", "Enter", "c", "Enter", "d"}), 0},
      {"\n\n", Keystrokes({"Enter", "Enter"}), 0},  // empty lines are Enter each
      {"\r\n\r\n", Keystrokes({"Enter", "Enter"}), 0},
      {"a\tb\x1B\x7F"
       "c",
       Keystrokes({"a", "b", "c"}), 0},  // Tab, Esc, DEL dropped
      {"Jos\xC3\xA9 \xE2\x82\xAC"
       "5",
       Keystrokes({"J", "o", "s", " ", "5"}), 2},
      {"x\xFFy", Keystrokes({"x", "y"}), 0},  // malformed UTF-8: the byte is dropped
  };
  for (const TextCase& c : cases) {
    const host::web::TypedText typed = host::web::KeysForText(c.text);
    EXPECT_EQ(std::vector<pc::BiosKey>(typed.keys.begin(), typed.keys.end()), c.keys) << c.text;
    EXPECT_EQ(typed.leftOut, c.leftOut) << c.text;
  }
}

TEST(PageText, QueuedTextIsFedOneKeyAtATimeAsTheProgramReadsThem) {
  pc::VirtualClock clock;
  pc::Machine machine(clock);
  host::web::WebInput input(machine, true);
  // Far more than the BIOS's 15-key buffer: fifteen lines of a form.
  std::string text;
  for (int line = 0; line < 15; ++line) text += "answer number " + std::to_string(line) + "\n";
  EXPECT_EQ(input.Type(text), 0);
  std::string read;
  while (input.Feed()) {
    EXPECT_FALSE(input.Feed()) << "a second key before the program read the first";
    const auto key = Delivered(machine);
    ASSERT_TRUE(key.has_value());
    read += key->ascii == '\r' ? '\n' : static_cast<char>(key->ascii);
  }
  EXPECT_EQ(read, text);
  EXPECT_FALSE(input.Queued());
}

TEST(PageText, AKeyPressedWhileTextIsQueuedComesAfterIt) {
  pc::VirtualClock clock;
  pc::Machine machine(clock);
  host::web::WebInput input(machine, true);
  input.Type("ab");
  EXPECT_EQ(input.KeyDown({"F10", "F10"}), KeyUse::Key);
  EXPECT_TRUE(machine.Keys().Empty()) << "the key jumped the queue";
  std::vector<pc::BiosKey> read;
  while (input.Feed()) read.push_back(*Delivered(machine));
  EXPECT_EQ(read, Keystrokes({"a", "b", "F10"}));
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
