// BIOS services, the heap, the mouse driver and the console on the virtual PC.

#include "pc/machine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include "tests/support/fake_audio_output.h"

namespace {

struct MachineTest : ::testing::Test {
  pc::VirtualClock clock;
  pc::Machine machine{clock};

  void Int(uint8_t n, pc::Registers& r) { machine.Interrupt(n, r); }
};

TEST_F(MachineTest, ModeSetClearsTextMemoryAndRestoresPaletteAndCursor) {
  machine.Mem().Fill(pc::kColourText, 4000, 0x41);
  machine.Out(0x3C8, 1);
  for (int i = 0; i < 3; ++i) machine.Out(0x3C9, 63);
  machine.In(0x3DA);
  machine.Out(0x3C0, 0x01);
  machine.Out(0x3C0, 0x3F);
  machine.OutWord(0x3D4, 0x070C);
  pc::Registers r;
  r.AX = 0x0003;
  Int(0x10, r);
  EXPECT_EQ(machine.Mem().Read16(pc::kColourText), 0x0720);
  EXPECT_EQ(machine.Mem().Read16(pc::kColourText + 3998), 0x0720);
  EXPECT_EQ(machine.Video().DacUnit().Entries()[1], (pc::vga::DacEntry{0, 0, 42}));
  EXPECT_EQ(machine.Video().Attributes().Register(1), 0x01);
  EXPECT_EQ(machine.Video().CrtController().StartAddress(), 0);
  EXPECT_EQ(machine.Mem().Read8(pc::kBdaVideoMode), 3);
  EXPECT_EQ(machine.Mem().Read8(pc::kBdaVgaFlags) & 1, 1);
  EXPECT_EQ(machine.ModeSets(), 1u);
  r.AX = 0x0F00;
  Int(0x10, r);
  EXPECT_EQ(r.AL(), 3);
  EXPECT_EQ(r.AH(), 80);
}

TEST_F(MachineTest, CursorShapeAndPositionReadBackAndReachTheCrtc) {
  pc::Registers r;
  r.AX = 0x0100;
  r.CX = 0x2000;  // hidden
  Int(0x10, r);
  EXPECT_FALSE(machine.Snapshot().cursor.visible);
  r.AX = 0x0100;
  r.CX = 0x0607;
  Int(0x10, r);
  r.AX = 0x0200;
  r.DX = 0x1304;  // row 19, column 4
  Int(0x10, r);
  r = {};
  r.AX = 0x0300;
  Int(0x10, r);
  EXPECT_EQ(r.DH(), 19);
  EXPECT_EQ(r.DL(), 4);
  EXPECT_EQ(r.CX, 0x0607);
  const pc::Picture p = machine.Snapshot();
  EXPECT_TRUE(p.cursor.visible);
  EXPECT_EQ(p.cursor.row, 19);
  EXPECT_EQ(p.cursor.column, 4);
  EXPECT_EQ(p.cursor.startLine, 13);  // the CGA underline, scaled to 16-line cells
  EXPECT_EQ(p.cursor.endLine, 14);
}

TEST_F(MachineTest, AdapterProbesAnswerAsAVga) {
  pc::Registers r;
  r.AX = 0x1C00;
  r.CX = 0x0007;
  Int(0x10, r);
  EXPECT_EQ(r.AL(), 0x1C);
  r = {};
  r.AX = 0x1200;
  r.BX = 0x0032;
  Int(0x10, r);
  EXPECT_EQ(r.AL(), 0x12);
  r = {};
  r.AX = 0x1200;
  r.BX = 0x0010;
  r.CX = 0xFFFF;
  Int(0x10, r);
  EXPECT_NE(r.CX, 0xFFFF);
}

TEST_F(MachineTest, ConsoleDeliversExtendedKeysAsZeroThenScanCode) {
  machine.Keys().Push({0, 0x44});  // F10
  machine.Keys().Push({'a', 0x1E});
  pc::Console& con = machine.Con();
  EXPECT_TRUE(con.KeyPressed());
  EXPECT_EQ(con.ReadKey(), 0);
  EXPECT_TRUE(con.KeyPressed());  // the scan code is still owed
  EXPECT_EQ(con.ReadKey(), 0x44);
  EXPECT_EQ(con.ReadKey(), 'a');
  EXPECT_FALSE(con.KeyPressed());
}

TEST_F(MachineTest, RepeatedEmptyKeyTestsSleepUntilInputArrives) {
  pc::Console& con = machine.Con();
  clock.Schedule(5 * pc::kMillisecond * 1000, [&] { machine.Keys().Push({'x', 0x2D}); });
  int tests = 0;
  while (!con.KeyPressed()) ++tests;
  EXPECT_LE(tests, 2);  // the second empty test slept until the key came
  EXPECT_EQ(clock.Now(), 5 * pc::kMillisecond * 1000);
  // With a wait in between, an empty test answers at once.
  con.ReadKey();
  EXPECT_FALSE(con.KeyPressed());
  con.Delay(1);
  EXPECT_FALSE(con.KeyPressed());
}

TEST_F(MachineTest, WaitingForAKeyThatNeverComesEndsTheRun) {
  EXPECT_THROW(machine.Con().ReadKey(), pc::Shutdown);
}

TEST_F(MachineTest, KeyboardBufferHoldsFifteenKeys) {
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(machine.Keys().Push({static_cast<uint8_t>('a' + i), 0}));
  EXPECT_FALSE(machine.Keys().Push({'z', 0}));
  EXPECT_EQ(machine.Keys().Pop()->ascii, 'a');
}

TEST_F(MachineTest, ConsoleWritesAtTheCursorWrapsAndScrolls) {
  pc::Console& con = machine.Con();
  con.TextAttr = 0x4B;
  con.GotoXY(80, 25);
  con.Write("XY");  // X fills the last cell: the screen scrolls and Y starts the new bottom line
  EXPECT_EQ(machine.Mem().Read8(pc::kColourText + 23 * 160 + 79 * 2), 'X');
  EXPECT_EQ(machine.Mem().Read8(pc::kColourText + 23 * 160 + 79 * 2 + 1), 0x4B);
  EXPECT_EQ(machine.Mem().Read8(pc::kColourText + 24 * 160), 'Y');
  EXPECT_EQ(con.WhereX(), 2);
  EXPECT_EQ(con.WhereY(), 25);
  // Every observer sees every write, in the order given.
  std::string seen;
  pc::VirtualClock observedClock;
  pc::Machine observed(observedClock,
                       {.hooks = {.console = {.writeObservers = {
                                                  [&](std::string_view s) { seen += s; },
                                                  [&](std::string_view) { seen += '|'; },
                                              }}}});
  observed.Con().WriteLine("ok");
  EXPECT_EQ(seen, "ok|\r\n|");
}

// The rows as text, for the video BIOS's writes and scrolls.
std::string Row(pc::Machine& m, int row, int from = 0, int to = 79) {
  std::string text;
  for (int c = from; c <= to; ++c) {
    text += static_cast<char>(
        m.Mem().Read8(pc::kColourText + static_cast<pc::Linear>(row * 160 + c * 2)));
  }
  return text;
}

TEST_F(MachineTest, VideoBiosTeletypeWrapsAndScrollsInTheBottomRowsAttribute) {
  pc::Registers r;
  r.AX = 0x0003;
  Int(0x10, r);
  machine.Mem().Write8(pc::kColourText + 24 * 160 + 1, 0x1E);  // the bottom row's first attribute
  r.AX = 0x0200;
  r.BX = 0;
  r.DX = 0x184E;  // row 24, column 78
  Int(0x10, r);
  for (char ch : std::string("ab\bc")) {
    r.AX = static_cast<uint16_t>(0x0E00 | static_cast<uint8_t>(ch));
    Int(0x10, r);
  }
  // 'a' in column 78, 'b' in 79 wraps to the new bottom line; BS stops at its left edge; 'c'
  // starts it. The line that came in is blank in the attribute the bottom row's first cell had.
  EXPECT_EQ(Row(machine, 23, 78, 79), "ab");
  EXPECT_EQ(Row(machine, 24, 0, 1), "c ");
  EXPECT_EQ(machine.Mem().Read8(pc::kColourText + 24 * 160 + 3), 0x1E);
  r.AX = 0x0300;
  r.BX = 0;
  Int(0x10, r);
  EXPECT_EQ(r.DL(), 1);
  EXPECT_EQ(r.DH(), 24);
}

TEST_F(MachineTest, VideoBiosScrollsAWindowUpAndDownAndWritesCellsAtTheCursor) {
  pc::Registers r;
  r.AX = 0x0003;
  Int(0x10, r);
  for (int row = 0; row < 4; ++row) {
    for (int c = 0; c < 6; ++c) {
      machine.Mem().Write8(pc::kColourText + static_cast<pc::Linear>(row * 160 + c * 2),
                           static_cast<uint8_t>('0' + row));
    }
  }
  r.AX = 0x0601;  // rows 1-3, columns 1-4, up one line, blank in 0x4F
  r.BX = 0x4F00;
  r.CX = 0x0101;
  r.DX = 0x0304;
  Int(0x10, r);
  EXPECT_EQ(Row(machine, 0, 0, 5), "000000");
  EXPECT_EQ(Row(machine, 1, 0, 5), "122221");
  EXPECT_EQ(Row(machine, 2, 0, 5), "233332");
  EXPECT_EQ(Row(machine, 3, 0, 5), "3    3");
  EXPECT_EQ(machine.Mem().Read8(pc::kColourText + 3 * 160 + 3), 0x4F);
  r.AX = 0x0702;  // the same window down two lines
  Int(0x10, r);
  EXPECT_EQ(Row(machine, 1, 0, 5), "1    1");
  EXPECT_EQ(Row(machine, 2, 0, 5), "2    2");
  EXPECT_EQ(Row(machine, 3, 0, 5), "322223");
  r.AX = 0x0600;  // AL 0 blanks the whole window; a corner past the screen is cut to it
  r.CX = 0x0000;
  r.DX = 0xFFFF;
  Int(0x10, r);
  EXPECT_EQ(Row(machine, 24), std::string(80, ' '));

  r.AX = 0x0200;
  r.BX = 0;
  r.DX = 0x0205;  // row 2, column 5
  Int(0x10, r);
  r.AX = 0x0941;  // 'A' in 0x2C three times
  r.BX = 0x002C;
  r.CX = 3;
  Int(0x10, r);
  r.AX = 0x0A42;  // 'B' once, attribute kept
  r.CX = 1;
  Int(0x10, r);
  EXPECT_EQ(Row(machine, 2, 5, 7), "BAA");
  EXPECT_EQ(machine.Mem().Read8(pc::kColourText + 2 * 160 + 5 * 2 + 1), 0x2C);
  r.AX = 0x0800;
  Int(0x10, r);
  EXPECT_EQ(r.AX, 0x2C42);
}

TEST_F(MachineTest, MouseDriverResetMotionAndPressCounts) {
  pc::Registers r;
  r.AX = 0;
  Int(0x33, r);
  EXPECT_EQ(r.AX, 0xFFFF);
  r.AX = 4;
  r.CX = 319;
  r.DX = 103;
  Int(0x33, r);
  machine.Mouse().MoveCells(-1, 3);  // one column left, three rows down
  r.AX = 3;
  Int(0x33, r);
  EXPECT_EQ(r.CX / 8, 38);
  EXPECT_EQ(r.DX / 8, 15);
  machine.Mouse().SetButtons(1);
  machine.Mouse().SetButtons(0);
  machine.Mouse().SetButtons(1);
  r.AX = 5;
  r.BX = 0;
  Int(0x33, r);
  EXPECT_EQ(r.BX, 2);      // two presses of the left button
  EXPECT_EQ(r.AX & 1, 1);  // still held
  r.AX = 5;
  r.BX = 0;
  Int(0x33, r);
  EXPECT_EQ(r.BX, 0);  // the query emptied the counter
}

TEST(MachineNoMouse, VectorIsNullAndResetFails) {
  pc::VirtualClock clock;
  pc::Machine machine(clock, {.mouse = false});
  EXPECT_EQ(machine.Mem().Read16(0x00CC), 0);
  pc::Registers r;
  machine.Interrupt(0x33, r);
  EXPECT_EQ(r.AX, 0);
}

TEST_F(MachineTest, HeapBlocksHaveRealLinearAddresses) {
  auto& heap = machine.ConventionalHeap();
  const pc::Linear a = heap.Allocate(8);
  const pc::Linear b = heap.Allocate(3508);
  EXPECT_GE(a, pc::kHeapStart);
  EXPECT_EQ(b, a + 8);  // 8-byte granularity: the second block need not be paragraph-aligned
  EXPECT_NE(b % 16, 0u);
  const uint16_t segment = static_cast<uint16_t>(b / 16 + 1);
  EXPECT_GT(pc::Linear{segment} * 16, b);
  EXPECT_LE(pc::Linear{segment} * 16 + 3492, b + 3508);
  heap.Free(a, 8);
  EXPECT_EQ(heap.Allocate(8), a);  // the freed range is reused
  EXPECT_THROW(heap.Allocate(0x100000), pc::HeapOverflow);
}

TEST_F(MachineTest, PlainDosAnswersTheEnvironmentProbes) {
  pc::Registers r;
  r.AX = 0x2B01;
  r.CX = 0x4445;
  r.DX = 0x5351;
  Int(0x21, r);
  EXPECT_EQ(r.AL(), 0xFF);  // "DESQ" is no valid date
  r = {};
  r.AX = 0x3000;
  Int(0x21, r);
  EXPECT_EQ(r.AL(), 6);
  r = {};
  r.AX = 0x3515;
  Int(0x21, r);
  EXPECT_EQ(r.ES, pc::kBiosSegment);
  EXPECT_EQ(r.BX, pc::kInt15Offset);
  r = {};
  r.AX = 0x1600;
  Int(0x2F, r);
  EXPECT_EQ(r.AL(), 0);
  r = {};
  r.AX = 0x1022;
  Int(0x15, r);
  EXPECT_EQ(r.BX, 0);
  EXPECT_TRUE(r.Carry);
}

TEST(MachineHooks, ServiceHookReplacesAnAnswer) {
  pc::VirtualClock clock;
  pc::Machine machine(clock, {.hooks = {.service = [](uint8_t n, pc::Registers& r) {
                                if (n != 0x2F || r.AX != 0x1600) return false;
                                r.SetAL(4);
                                return true;
                              }}});
  pc::Registers r;
  r.AX = 0x1600;
  machine.Interrupt(0x2F, r);
  EXPECT_EQ(r.AL(), 4);
  r.AX = 0x1680;  // not handled: the machine's own answer (no multiplex handler: unchanged)
  machine.Interrupt(0x2F, r);
  EXPECT_EQ(r.AX, 0x1680);
}

// The speaker tells the machine's audio output before each change, so that an output asleep while
// nothing sounds can wake in time; without an output nobody is told.
TEST_F(MachineTest, SpeakerChangesReachTheAudioOutputFirst) {
  std::vector<std::pair<uint32_t, uint32_t>> heard;  // the new frequency, the one still sounding
  test_support::FakeAudioOutput audio;
  audio.onSpeakerChanging = [&](uint32_t hz) {
    heard.emplace_back(hz, machine.SpeakerUnit().Frequency());
  };
  machine.Con().Sound(440);
  machine.SetAudio(&audio);
  machine.Con().Sound(800);
  machine.Con().NoSound();
  machine.SetAudio(nullptr);
  machine.Con().Sound(50);
  EXPECT_EQ(heard, (std::vector<std::pair<uint32_t, uint32_t>>{{800, 440}, {0, 800}}));
}

TEST_F(MachineTest, TenSecondDelayOnTheVirtualClockTakesNoRealTime) {
  const auto start = std::chrono::steady_clock::now();
  machine.Con().Delay(10'000);
  EXPECT_EQ(clock.Now(), 10'000 * pc::kMillisecond);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST_F(MachineTest, SpeakerChangesAreTimeStamped) {
  machine.Con().Sound(500);
  machine.Con().Delay(50);
  machine.Con().NoSound();
  const auto changes = machine.SpeakerUnit().TakeChanges();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].frequency, 500u);
  EXPECT_EQ(changes[1].at - changes[0].at, 50 * pc::kMillisecond);
  EXPECT_EQ(changes[1].frequency, 0u);
}

}  // namespace
