// SDL events to PC input: every extended key of the key reader's table, characters, the keys the
// window keeps, Alt with keypad digits, and the mouse in mickeys.

#include "host/window/window_input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace {

using host::window::WindowInput;
using Action = WindowInput::Action;

SDL_Event Key(SDL_Scancode code, uint16_t mod, bool down = true) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = SDL_GetKeyFromScancode(code);
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event Text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
  return e;
}

SDL_Event Motion(int dx, int dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  return e;
}

SDL_Event Button(uint8_t button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  return e;
}

class WindowInputTest : public testing::Test {
 protected:
  // Everything the keyboard buffer holds, in order.
  std::vector<pc::BiosKey> Keys() {
    std::vector<pc::BiosKey> keys;
    while (auto k = machine.Keys().Pop()) keys.push_back(*k);
    return keys;
  }

  pc::VirtualClock clock;
  // On the heap: the machine holds a megabyte, and a fixture that large confuses the sanitizer's
  // type checks of the parameterised tests' second base.
  std::unique_ptr<pc::Machine> ownMachine = std::make_unique<pc::Machine>(clock);
  pc::Machine& machine = *ownMachine;
  WindowInput input{machine, true};
};

struct ExtendedCase {
  std::string name;
  SDL_Scancode code;
  uint16_t mod;
  uint8_t scan;  // what the console reports after the 0 byte
};

// The key reader's table of extended keys, each as a user presses it.
std::vector<ExtendedCase> KeyReaderTable() {
  std::vector<ExtendedCase> cases = {
      {"ShiftTab", SDL_SCANCODE_TAB, KMOD_LSHIFT, 15},
      {"Home", SDL_SCANCODE_HOME, 0, 71},
      {"Up", SDL_SCANCODE_UP, 0, 72},
      {"PgUp", SDL_SCANCODE_PAGEUP, 0, 73},
      {"Left", SDL_SCANCODE_LEFT, 0, 75},
      {"Right", SDL_SCANCODE_RIGHT, 0, 77},
      {"End", SDL_SCANCODE_END, 0, 79},
      {"Down", SDL_SCANCODE_DOWN, 0, 80},
      {"PgDn", SDL_SCANCODE_PAGEDOWN, 0, 81},
      {"Ins", SDL_SCANCODE_INSERT, 0, 82},
      {"Del", SDL_SCANCODE_DELETE, 0, 83},
      {"CtrlPrtSc", SDL_SCANCODE_PRINTSCREEN, KMOD_LCTRL, 114},
      {"CtrlLeft", SDL_SCANCODE_LEFT, KMOD_LCTRL, 115},
      {"CtrlRight", SDL_SCANCODE_RIGHT, KMOD_RCTRL, 116},
      {"CtrlEnd", SDL_SCANCODE_END, KMOD_LCTRL, 117},
      {"CtrlPgDn", SDL_SCANCODE_PAGEDOWN, KMOD_LCTRL, 118},
      {"CtrlHome", SDL_SCANCODE_HOME, KMOD_LCTRL, 119},
      {"Alt9", SDL_SCANCODE_9, KMOD_LALT, 128},
      {"Alt0", SDL_SCANCODE_0, KMOD_LALT, 129},
      {"AltMinus", SDL_SCANCODE_MINUS, KMOD_LALT, 130},
      {"AltEquals", SDL_SCANCODE_EQUALS, KMOD_RALT, 131},
      {"CtrlPgUp", SDL_SCANCODE_PAGEUP, KMOD_LCTRL, 132},
      {"F11", SDL_SCANCODE_F11, 0, 133},
      {"F12", SDL_SCANCODE_F12, 0, 134},
      {"ShiftF11", SDL_SCANCODE_F11, KMOD_LSHIFT, 135},
      {"ShiftF12", SDL_SCANCODE_F12, KMOD_RSHIFT, 136},
      {"CtrlF11", SDL_SCANCODE_F11, KMOD_LCTRL, 137},
      {"CtrlF12", SDL_SCANCODE_F12, KMOD_LCTRL, 138},
      {"AltF11", SDL_SCANCODE_F11, KMOD_LALT, 139},
      {"AltF12", SDL_SCANCODE_F12, KMOD_LALT, 140},
  };
  struct Letters {
    const char* letters;
    uint8_t firstScan;
  };
  for (const Letters& row :
       {Letters{"QWERTYUIOP", 16}, Letters{"ASDFGHJKL", 30}, Letters{"ZXCVBNM", 44}}) {
    for (int i = 0; row.letters[i]; ++i) {
      const char letter = row.letters[i];
      cases.push_back({std::string("Alt") + letter,
                       static_cast<SDL_Scancode>(SDL_SCANCODE_A + (letter - 'A')), KMOD_LALT,
                       static_cast<uint8_t>(row.firstScan + i)});
    }
  }
  for (int f = 0; f < 10; ++f) {
    const auto code = static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + f);
    const std::string n = std::to_string(f + 1);
    cases.push_back({"F" + n, code, 0, static_cast<uint8_t>(59 + f)});
    cases.push_back({"ShiftF" + n, code, KMOD_LSHIFT, static_cast<uint8_t>(84 + f)});
    cases.push_back({"CtrlF" + n, code, KMOD_LCTRL, static_cast<uint8_t>(94 + f)});
    cases.push_back({"AltF" + n, code, KMOD_LALT, static_cast<uint8_t>(104 + f)});
  }
  for (int d = 1; d <= 8; ++d) {
    cases.push_back({"Alt" + std::to_string(d), static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (d - 1)),
                     KMOD_LALT, static_cast<uint8_t>(119 + d)});
  }
  return cases;
}

void PrintTo(const ExtendedCase& c, std::ostream* os) { *os << c.name; }

class ExtendedKeys : public WindowInputTest, public testing::WithParamInterface<ExtendedCase> {};

TEST_P(ExtendedKeys, ReachTheMachineAsZeroAndTheirScanCode) {
  const ExtendedCase& c = GetParam();
  EXPECT_EQ(input.Handle(Key(c.code, c.mod)), Action::Delivered);
  // A text event that the platform may send for the same keystroke (Alt-letter) is not typed.
  input.Handle(Text("q"));
  input.Handle(Key(c.code, c.mod, false));
  const auto keys = Keys();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].ascii, 0);
  EXPECT_EQ(keys[0].scan, c.scan);
}

INSTANTIATE_TEST_SUITE_P(KeyReaderTable, ExtendedKeys, testing::ValuesIn(KeyReaderTable()),
                         [](const testing::TestParamInfo<ExtendedCase>& test) {
                           return test.param.name;
                         });

TEST_F(WindowInputTest, ControlKeysGiveTheirCharacterCodes) {
  struct Case {
    const char* name;
    SDL_Scancode code;
    uint16_t mod;
    pc::BiosKey key;
  };
  const Case cases[] = {
      {"Enter", SDL_SCANCODE_RETURN, 0, {13, 0x1C}},
      {"KeypadEnter", SDL_SCANCODE_KP_ENTER, 0, {13, 0x1C}},
      {"Esc", SDL_SCANCODE_ESCAPE, 0, {27, 0x01}},
      {"Backspace", SDL_SCANCODE_BACKSPACE, 0, {8, 0x0E}},
      {"Tab", SDL_SCANCODE_TAB, 0, {9, 0x0F}},
      {"CtrlS", SDL_SCANCODE_S, KMOD_LCTRL, {19, 0x1F}},
      {"CtrlShiftS", SDL_SCANCODE_S, KMOD_LCTRL | KMOD_LSHIFT, {19, 0x1F}},
      // Keypad digits without Num Lock are the cursor keys.
      {"Keypad8", SDL_SCANCODE_KP_8, 0, {0, 72}},
      {"Keypad1", SDL_SCANCODE_KP_1, 0, {0, 79}},
      {"KeypadPeriod", SDL_SCANCODE_KP_PERIOD, 0, {0, 83}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(input.Handle(Key(c.code, c.mod)), Action::Delivered) << c.name;
    const auto keys = Keys();
    ASSERT_EQ(keys.size(), 1u) << c.name;
    EXPECT_EQ(keys[0], c.key) << c.name;
  }
}

TEST_F(WindowInputTest, CharactersComeFromTextEventsAsciiOnly) {
  // The key event of a character key leaves the character to the text event, which knows the
  // user's layout.
  EXPECT_EQ(input.Handle(Key(SDL_SCANCODE_A, KMOD_LSHIFT)), Action::None);
  EXPECT_EQ(input.Handle(Text("A")), Action::Delivered);
  input.Handle(Key(SDL_SCANCODE_A, KMOD_LSHIFT, false));
  EXPECT_EQ(input.Handle(Key(SDL_SCANCODE_KP_7, KMOD_NUM)), Action::None);  // Num Lock: text
  input.Handle(Text("7"));
  // é, ─ and ░ would be read as extended keys (─ as F10); the euro sign is not in code page 437.
  EXPECT_EQ(input.Handle(Text("\xC3\xA9\xE2\x94\x80\xE2\x96\x91")), Action::None);
  EXPECT_EQ(input.Handle(Text("\xE2\x82\xAC")), Action::None);
  input.Handle(Text(" "));
  const auto keys = Keys();
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0], (pc::BiosKey{'A', 0x1E}));
  EXPECT_EQ(keys[1].ascii, '7');
  EXPECT_EQ(keys[2], (pc::BiosKey{' ', 0x39}));
}

TEST_F(WindowInputTest, AltWithKeypadDigitsTypesTheCharacterOnRelease) {
  input.Handle(Key(SDL_SCANCODE_LALT, KMOD_LALT));
  for (SDL_Scancode digit : {SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_0}) {
    EXPECT_EQ(input.Handle(Key(digit, KMOD_LALT | KMOD_NUM)), Action::None);
    input.Handle(Key(digit, KMOD_LALT | KMOD_NUM, false));
  }
  EXPECT_TRUE(Keys().empty());
  EXPECT_EQ(input.Handle(Key(SDL_SCANCODE_LALT, 0, false)), Action::Delivered);
  // 160 typed this way has scan code 0: the same KeyCode as Alt-D, as on the PC.
  EXPECT_EQ(Keys(), (std::vector<pc::BiosKey>{{160, 0}}));
  // Alt alone types nothing.
  input.Handle(Key(SDL_SCANCODE_LALT, KMOD_LALT));
  EXPECT_EQ(input.Handle(Key(SDL_SCANCODE_LALT, 0, false)), Action::None);
  EXPECT_TRUE(Keys().empty());
}

TEST_F(WindowInputTest, WindowKeysStayWithTheWindow) {
  struct Case {
    const char* name;
    SDL_Scancode code;
    uint16_t mod;
    Action action;
  };
  const Case cases[] = {
      {"AltEnter", SDL_SCANCODE_RETURN, KMOD_LALT, Action::ToggleFullscreen},
      {"AltKeypadEnter", SDL_SCANCODE_KP_ENTER, KMOD_RALT, Action::ToggleFullscreen},
      {"PrintScreen", SDL_SCANCODE_PRINTSCREEN, 0, Action::Screenshot},
      {"ShiftPrintScreen", SDL_SCANCODE_PRINTSCREEN, KMOD_LSHIFT, Action::Screenshot},
      {"CtrlAltP", SDL_SCANCODE_P, KMOD_LCTRL | KMOD_LALT, Action::Screenshot},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(input.Handle(Key(c.code, c.mod)), c.action) << c.name;
    SDL_Event repeat = Key(c.code, c.mod);
    repeat.key.repeat = 1;
    EXPECT_EQ(input.Handle(repeat), Action::None) << c.name << " held down acts once";
  }
  EXPECT_TRUE(Keys().empty());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_EQ(input.Handle(quit), Action::Close);
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  EXPECT_EQ(input.Handle(close), Action::Close);
}

TEST_F(WindowInputTest, MouseMotionKeepsPaceWithThePicture) {
  // The picture shown 1440 x 800 pixels: a text cell is 18 x 32 pixels.
  input.SetMotionScale(640.0 / 1440, 400.0 / 800);
  const int x0 = machine.Mouse().X(), y0 = machine.Mouse().Y();
  // Nine small steps of 2 pixels: one column, 8 driver units, with no motion lost to rounding.
  for (int i = 0; i < 9; ++i) input.Handle(Motion(2, 0));
  EXPECT_EQ(machine.Mouse().X() - x0, 8);
  EXPECT_EQ(input.Handle(Motion(0, 32)), Action::Delivered);
  EXPECT_EQ(machine.Mouse().Y() - y0, 8);
  input.Handle(Motion(-36, -64));
  EXPECT_EQ(machine.Mouse().X() - x0, -8);
  EXPECT_EQ(machine.Mouse().Y() - y0, -8);
}

TEST_F(WindowInputTest, MouseButtonsAndLosingFocus) {
  EXPECT_EQ(input.Handle(Button(SDL_BUTTON_LEFT, true)), Action::Delivered);
  EXPECT_EQ(machine.Mouse().Buttons(), 1);
  input.Handle(Button(SDL_BUTTON_RIGHT, true));
  EXPECT_EQ(machine.Mouse().Buttons(), 3);
  input.Handle(Button(SDL_BUTTON_LEFT, false));
  EXPECT_EQ(machine.Mouse().Buttons(), 2);
  // The release of a button held while the window loses focus never arrives.
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  EXPECT_EQ(input.Handle(focus), Action::Delivered);
  EXPECT_EQ(machine.Mouse().Buttons(), 0);
}

TEST_F(WindowInputTest, WithoutAMouseDriverTheMouseIsIgnored) {
  WindowInput keyboardOnly(machine, false);
  const auto events = machine.Mouse().Events();
  EXPECT_EQ(keyboardOnly.Handle(Motion(100, 100)), Action::None);
  EXPECT_EQ(keyboardOnly.Handle(Button(SDL_BUTTON_LEFT, true)), Action::None);
  EXPECT_EQ(machine.Mouse().Events(), events);
}

}  // namespace
