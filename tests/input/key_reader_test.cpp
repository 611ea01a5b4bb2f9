// The key reader: key codes from the console's (ASCII, scan) pairs, the mouse as arrow keys and
// buttons, the hooks and the key click.

#include "input/key_reader.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "input_rig.h"

namespace {

using input::KeyCode;
using input_test::InputRig;
using input_test::WithMouse;

// Extended keys that give a code: first scan code, last scan code, code of the first.
struct ExtendedRange {
  int firstScan, lastScan, firstCode;
};
constexpr ExtendedRange kExtendedKeys[] = {
    {15, 15, 143},    // Shift-Tab
    {16, 25, 144},    // Alt-Q .. Alt-P
    {30, 38, 158},    // Alt-A .. Alt-L
    {44, 50, 172},    // Alt-Z .. Alt-M
    {59, 68, 187},    // F1 .. F10
    {71, 73, 199},    // Home, Up, PgUp
    {75, 75, 203},    // Left
    {77, 77, 205},    // Right
    {79, 83, 207},    // End, Down, PgDn, Ins, Del
    {84, 93, 212},    // Shift-F1 .. Shift-F10
    {94, 103, 222},   // Ctrl-F1 .. Ctrl-F10
    {104, 113, 232},  // Alt-F1 .. Alt-F10
    {114, 114, 242},  // Ctrl-PrtSc
    {115, 119, 243},  // Ctrl-Left, Ctrl-Right, Ctrl-End, Ctrl-PgDn, Ctrl-Home
    {120, 127, 248},  // Alt-1 .. Alt-8
    {128, 131, 134},  // Alt-9, Alt-0, Alt-minus, Alt-equals
    {132, 132, 138},  // Ctrl-PgUp
    {133, 134, 139},  // F11, F12
    {135, 136, 141},  // Shift-F11, Shift-F12
    {137, 138, 143},  // Ctrl-F11, Ctrl-F12
    {139, 140, 145},  // Alt-F11, Alt-F12
};

std::optional<KeyCode> ExpectedExtended(int scan) {
  for (const ExtendedRange& r : kExtendedKeys) {
    if (scan >= r.firstScan && scan <= r.lastScan) {
      return static_cast<KeyCode>(r.firstCode + scan - r.firstScan);
    }
  }
  return std::nullopt;
}

// Counts the mouse driver calls by function number, from the moment the machine is made with
// Counting(options); Clear forgets the calls made so far.
struct MouseCalls {
  pc::MachineOptions Counting(pc::MachineOptions options) {
    options.hooks.service = [this](uint8_t n, pc::Registers& r) {
      if (n == 0x33) ++byFunction[r.AX];
      return false;
    };
    return options;
  }
  void Clear() { byFunction.clear(); }
  int Total() const {
    int n = 0;
    for (const auto& [function, count] : byFunction) n += count;
    return n;
  }
  std::map<uint16_t, int> byFunction;
};

TEST(KeyReaderKeys, EveryExtendedScanCodeGivesItsCodeOrIsDropped) {
  InputRig rig;
  for (int scan = 0; scan < 256; ++scan) {
    rig.machine.Keys().Push({0, static_cast<uint8_t>(scan)});
    rig.machine.Keys().Push({'z', 0x2C});
    const auto expected = ExpectedExtended(scan);
    if (expected) {
      EXPECT_EQ(rig.keys.ReadKeyCode(), *expected) << "scan " << scan;
    }
    // A dropped key leaves nothing behind: the next key is the 'z'.
    EXPECT_EQ(rig.keys.ReadKeyCode(), 'z') << "after scan " << scan;
    ASSERT_TRUE(rig.machine.Keys().Empty());
  }
}

TEST(KeyReaderKeys, OrdinaryKeysGiveTheirCharacterUnchanged) {
  InputRig rig;
  for (int c = 1; c < 256; ++c) {
    rig.machine.Keys().Push({static_cast<uint8_t>(c), static_cast<uint8_t>(c < 128 ? 0x1E : 0)});
    EXPECT_EQ(rig.keys.ReadKeyCode(), c);
  }
  // Character 160 typed on the keypad is indistinguishable from Alt-D.
  rig.PushChar(160);
  rig.PushKey("Alt-D");
  EXPECT_EQ(rig.keys.ReadKeyCode(), 160);
  EXPECT_EQ(rig.keys.ReadKeyCode(), 160);
}

TEST(KeyReaderKeys, DroppedKeyIsReadPastWithoutIdleHookOrMouse) {
  MouseCalls calls;
  int idlePasses = 0;
  InputRig rig(calls.Counting({}), 3, {.KeyIdleHook = [&] { ++idlePasses; }});
  calls.Clear();                     // the reader's start-up reset
  rig.machine.Keys().Push({0, 76});  // keypad 5: not in the table
  // While the reader blocks on the console, a key arrives together with a pointer move that the
  // wait loop would have turned into 128.
  rig.Then([&] {
    rig.PushChar('x');
    rig.machine.Mouse().MoveCells(0, -2);
  });
  EXPECT_EQ(rig.keys.ReadKeyCode(), 'x');
  EXPECT_EQ(idlePasses, 1);
  EXPECT_EQ(calls.byFunction[3], 1);
}

TEST(KeyReaderKeys, KeyClickSoundsOncePerKeystrokeReadFromTheKeyboard) {
  struct Case {
    const char* what;
    std::vector<pc::BiosKey> keys;
    KeyCode code;
    int clicks;
  };
  const Case cases[] = {
      {"ordinary key", {{'a', 0x1E}}, 'a', 1},
      {"extended key", {{0, 0x44}}, 196, 1},
      {"dropped key, then a key", {{0, 141}, {'b', 0x30}}, 'b', 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InputRig rig;
    rig.keys.KeyClick = true;
    for (const pc::BiosKey& k : c.keys) rig.machine.Keys().Push(k);
    const pc::Nanos start = rig.clock.Now();
    EXPECT_EQ(rig.keys.ReadKeyCode(), c.code);
    const auto tones = rig.TakeTones();
    ASSERT_EQ(tones.size(), static_cast<size_t>(2 * c.clicks));
    for (size_t i = 0; i < static_cast<size_t>(c.clicks); ++i) {
      EXPECT_EQ(tones[2 * i].frequency, 50u);
      EXPECT_EQ(tones[2 * i + 1].frequency, 0u);
      EXPECT_EQ(tones[2 * i + 1].at - tones[2 * i].at, 5 * pc::kMillisecond);
    }
    EXPECT_EQ(rig.clock.Now() - start, static_cast<pc::Nanos>(c.clicks) * 5 * pc::kMillisecond);
  }
  // The mouse never clicks.
  InputRig rig;
  rig.keys.KeyClick = true;
  rig.Script("<mouse:Up>");
  EXPECT_EQ(rig.keys.ReadKeyCode(), input::KeyMouseUp);
  EXPECT_TRUE(rig.TakeTones().empty());
}

TEST(KeyReaderKeys, ClickIsOffAtStartUp) {
  InputRig rig;
  rig.PushChar('a');
  rig.keys.ReadKeyCode();
  EXPECT_TRUE(rig.TakeTones().empty());
}

TEST(KeyReaderHooks, PostReadHookMayReplaceEveryCodeIncludingMouseCodes) {
  std::vector<KeyCode> seen;
  InputRig rig({}, 3, {.KeyPostReadHook = [&](KeyCode& k) {
                 seen.push_back(k);
                 if (k == 'a') k = 'b';
               }});
  rig.PushChar('a');
  EXPECT_EQ(rig.keys.ReadKeyCode(), 'b');
  rig.Script("<mouse:Left>");
  EXPECT_EQ(rig.keys.ReadKeyCode(), input::KeyMouseLeft);
  EXPECT_EQ(seen, (std::vector<KeyCode>{'a', input::KeyMouseLeft}));
}

TEST(KeyReaderHooks, IdleHookRunsOnEveryPassOfTheWait) {
  {
    int passes = 0;
    InputRig rig({}, 3, {.KeyIdleHook = [&] { ++passes; }});
    rig.PushChar('a');
    rig.keys.ReadKeyCode();
    EXPECT_EQ(passes, 1);  // a waiting key still costs one pass
  }
  // The loop goes round until the hook itself delivers a key.
  int passes = 0;
  InputRig rig({}, 3, {.KeyIdleHook = [&] {
                 if (++passes == 2) rig.PushChar('q');
               }});
  EXPECT_EQ(rig.keys.ReadKeyCode(), 'q');
  EXPECT_EQ(passes, 2);
}

TEST(KeyReaderMouse, ProbeUsesTheVectorThenTheReset) {
  struct Case {
    const char* what;
    bool installed;    // the machine's driver answers
    bool clearVector;  // the INT 33h vector's offset is zero
    bool present;
    int calls;  // driver calls during start-up
  };
  const Case cases[] = {
      {"driver installed", true, false, true, 1},
      {"no driver: null vector", false, false, false, 0},
      {"vector zero although a driver would answer", true, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pc::VirtualClock clock;
    MouseCalls calls;
    pc::Machine machine(clock, calls.Counting(WithMouse(c.installed)));
    if (c.clearVector) machine.Mem().Write16(0x00CC, 0);
    input::KeyReader reader(machine);
    EXPECT_EQ(reader.MousePresent, c.present);
    EXPECT_EQ(calls.Total(), c.calls);
    if (c.calls) {
      EXPECT_EQ(calls.byFunction[0], 1);
    }
    if (c.present) {
      EXPECT_EQ(reader.MouseDeadZone, 1);
    }
    EXPECT_FALSE(reader.KeyClick);
  }
  // A vector that points somewhere but a reset that reports no driver.
  pc::VirtualClock clock;
  pc::Machine machine(clock);
  machine.Mouse().installed = false;
  input::KeyReader reader(machine);
  EXPECT_FALSE(reader.MousePresent);
}

TEST(KeyReaderMouse, WithoutADriverTheMouseIsNeverCalled) {
  MouseCalls calls;
  InputRig rig(calls.Counting(WithMouse(false)));
  rig.Then([&] { rig.machine.Mouse().MoveCells(0, -5); });
  rig.Script("k");
  EXPECT_EQ(rig.keys.ReadKeyCode(), 'k');
  EXPECT_EQ(calls.Total(), 0);
}

TEST(KeyReaderMouse, MovementThresholdsAndTheirOrder) {
  struct Case {
    int columns, rows;  // pointer motion in text cells from the rest position
    int16_t deadZone;
    std::optional<KeyCode> code;  // none: the reader goes on waiting for the keyboard
  };
  const Case cases[] = {
      {0, 0, 1, std::nullopt},
      {0, -1, 1, input::KeyMouseUp},
      {0, 1, 1, std::nullopt},
      {0, 2, 1, std::nullopt},
      {0, 3, 1, input::KeyMouseDown},
      {-1, 0, 1, input::KeyMouseLeft},
      {1, 0, 1, std::nullopt},
      {2, 0, 1, std::nullopt},
      {3, 0, 1, input::KeyMouseRight},
      // Vertical before horizontal, down before up, right before left.
      {3, 3, 1, input::KeyMouseDown},
      {-1, -1, 1, input::KeyMouseUp},
      {3, -1, 1, input::KeyMouseUp},
      // The dead zone widens the sideways thresholds only.
      {-2, 0, 3, std::nullopt},
      {-3, 0, 3, input::KeyMouseLeft},
      {4, 0, 3, std::nullopt},
      {5, 0, 3, input::KeyMouseRight},
      {0, -1, 3, input::KeyMouseUp},
      // With no dead zone the rest position itself (column 39) already counts as left.
      {0, 0, 0, input::KeyMouseLeft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.columns << "," << c.rows << " zone " << c.deadZone);
    InputRig rig;
    rig.keys.MouseDeadZone = c.deadZone;
    rig.Then([&] { rig.machine.Mouse().MoveCells(c.columns, c.rows); });
    rig.Script("z");
    EXPECT_EQ(rig.keys.ReadKeyCode(), c.code.value_or('z'));
  }
}

TEST(KeyReaderMouse, PointerIsRecentredOnEveryCall) {
  std::vector<std::pair<int, int>> atFirstPass;
  bool first = true;
  InputRig rig({}, 3, {.KeyIdleHook = [&] {
                 if (first)
                   atFirstPass.emplace_back(rig.machine.Mouse().X(), rig.machine.Mouse().Y());
                 first = false;
               }});
  const auto read = [&] {
    first = true;
    return rig.keys.ReadKeyCode();
  };
  // Two rows down is below the threshold; the call ends on a key and leaves the pointer there.
  rig.Then([&] { rig.machine.Mouse().MoveCells(0, 2); });
  rig.Script("a");
  EXPECT_EQ(read(), 'a');
  EXPECT_EQ(rig.machine.Mouse().Y(), 103 + 16);
  // One more row would make three from the rest position, but the new call starts centred.
  rig.Then([&] { rig.machine.Mouse().MoveCells(0, 1); });
  rig.Script("b");
  EXPECT_EQ(read(), 'b');
  // A user who keeps moving gets one code per call.
  rig.Then([&] { rig.machine.Mouse().MoveCells(0, -6); });
  EXPECT_EQ(read(), input::KeyMouseUp);
  rig.Script("c");
  EXPECT_EQ(read(), 'c');
  // Column 40, row 13 taken as 8n - 1, at the start of every call.
  EXPECT_EQ(atFirstPass, (std::vector<std::pair<int, int>>(4, {319, 103})));
}

TEST(KeyReaderMouse, HeldButtonRepeatsEvery200Milliseconds) {
  struct Case {
    uint8_t buttons;
    KeyCode code;
    uint16_t driverButton;
  };
  for (const Case& c :
       {Case{1, input::KeyMouseLeftButton, 0}, Case{2, input::KeyMouseRightButton, 1}}) {
    SCOPED_TRACE(int{c.buttons});
    InputRig rig;
    rig.Then([&] { rig.machine.Mouse().SetButtons(c.buttons); });
    EXPECT_EQ(rig.keys.ReadKeyCode(), c.code);
    const pc::Nanos first = rig.clock.Now();
    // The driver's press counter was emptied.
    pc::Registers r;
    r.AX = 5;
    r.BX = c.driverButton;
    rig.machine.Interrupt(0x33, r);
    EXPECT_EQ(r.BX, 0);
    // Still held: the next calls repeat without any new input.
    EXPECT_EQ(rig.keys.ReadKeyCode(), c.code);
    EXPECT_EQ(rig.keys.ReadKeyCode(), c.code);
    EXPECT_EQ(rig.clock.Now() - first, 400 * pc::kMillisecond);
    // Released: the reader waits for the keyboard again.
    rig.machine.Mouse().SetButtons(0);
    rig.Script("k");
    EXPECT_EQ(rig.keys.ReadKeyCode(), 'k');
  }
}

TEST(KeyReaderMouse, PressCountIsQueriedUntilItReportsZero) {
  // Presses that keep coming in during the queries (a driver that counts them in bursts) are all
  // drained before the code is returned.
  std::vector<uint16_t> buttonsAsked;
  int answers = 3;
  pc::MachineOptions options;
  options.hooks.service = [&](uint8_t n, pc::Registers& r) {
    if (n != 0x33 || r.AX != 5) return false;
    buttonsAsked.push_back(r.BX);
    r.BX = static_cast<uint16_t>(answers > 0 ? answers-- : 0);
    return true;
  };
  InputRig rig(std::move(options));
  rig.machine.Mouse().SetButtons(2);
  EXPECT_EQ(rig.keys.ReadKeyCode(), input::KeyMouseRightButton);
  EXPECT_EQ(buttonsAsked, (std::vector<uint16_t>{1, 1, 1, 1}));
}

TEST(KeyReaderMouse, ButtonsAndMovementTogether) {
  struct Case {
    const char* what;
    uint8_t buttons;
    int columns, rows;
    KeyCode code;
    pc::Nanos spent;  // the button wait runs even when movement wins
  };
  const Case cases[] = {
      {"both buttons: no button code", 3, 0, 0, 'z', 0},
      {"both buttons, moved up", 3, 0, -1, input::KeyMouseUp, 0},
      {"left button, moved right", 1, 3, 0, input::KeyMouseRight, 200 * pc::kMillisecond},
      {"right button, moved down", 2, 0, 3, input::KeyMouseDown, 200 * pc::kMillisecond},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InputRig rig;
    pc::Nanos at = 0;
    rig.Then([&] {
      at = rig.clock.Now();
      rig.machine.Mouse().SetButtons(c.buttons);
      rig.machine.Mouse().MoveCells(c.columns, c.rows);
    });
    rig.Script("z");
    EXPECT_EQ(rig.keys.ReadKeyCode(), c.code);
    EXPECT_EQ(rig.clock.Now() - at, c.spent);
  }
}

TEST(KeyReaderMouse, MouseCodeComesBeforeAKeyWaitingAtTheSameTime) {
  // A pointer move found on the same pass as a waiting key.
  {
    // The hook acts on its first pass only.
    bool done = false;
    InputRig rig({}, 3, {.KeyIdleHook = [&] {
                   if (std::exchange(done, true)) return;
                   rig.PushChar('k');
                   rig.machine.Mouse().MoveCells(-1, 0);
                 }});
    EXPECT_EQ(rig.keys.ReadKeyCode(), input::KeyMouseLeft);
    EXPECT_EQ(rig.machine.Keys().Size(), 1);
    EXPECT_EQ(rig.keys.ReadKeyCode(), 'k');
  }
  // A button held down while a key waits: the button first, the key once it is released.
  {
    InputRig rig;
    rig.PushChar('k');
    rig.machine.Mouse().SetButtons(1);
    EXPECT_EQ(rig.keys.ReadKeyCode(), input::KeyMouseLeftButton);
    EXPECT_EQ(rig.machine.Keys().Size(), 1);
    rig.machine.Mouse().SetButtons(0);
    EXPECT_EQ(rig.keys.ReadKeyCode(), 'k');
  }
}

}  // namespace
