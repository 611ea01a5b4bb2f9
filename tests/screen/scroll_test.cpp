/*
 * Checks smooth scrolling and the text cursor on a simulated VGA under a virtual clock. For
 * scrolling, a hook takes a copy of the registers each time interrupts come back on, which happens
 * twice per ScrollTo, so the tests can see the order and timing of the writes as well as the final
 * values. The expected position is split into a start address in character cells, a row scan for
 * the remaining lines and a panning value for the remaining pixels. The cursor tests read the
 * result back through the BIOS and from the CRT controller.
 */
#include "screen/scroll.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "screen/cursor.h"

namespace screen {
namespace {

using pc::vga::FrameTiming;

// What the VGA held each time interrupts came back on: ScrollTo enables them once after the start
// address and once after the row scan and panning.
struct VgaState {
  pc::Nanos time;
  uint16_t startAddress;
  uint8_t presetRowScan;
  uint8_t pelPanning;      // attribute register 13h as written
  uint8_t attributeIndex;  // 3C0h read: index with the display-on bit
  bool flipFlopAtData;
};

class ScrollTest : public testing::Test {
 protected:
  // The machine's STI hook.
  void Record() {
    // Reads the register models directly instead of through the ports, because a port read such as
    // that of the status register would reset the attribute flip-flop being recorded.
    const auto& vga = machine.Video();
    states.push_back({clock.Now(), vga.CrtController().StartAddress(),
                      vga.CrtController().PresetRowScan(),
                      vga.Attributes().Register(pc::vga::AttributeController::kPelPanning),
                      vga.Attributes().In3C0(), vga.Attributes().FlipFlopAtData()});
  }
  void SetMode(uint8_t mode) {
    pc::Registers r;
    // An 8-bit mode leaves AH at 0, which selects the BIOS function that sets the video mode.
    r.AX = mode;
    machine.Interrupt(0x10, r);
  }
  // The scroll position the VGA shows, for 16-line, 9-dot characters and 80 columns.
  static std::pair<int, int> Position(const VgaState& s) {
    // With 9-dot characters a panning value of 8 means no shift, and 0 to 7 mean a shift of 1 to 8
    // pixels. Start address 81, row scan 4 and panning 0 therefore give x = 9 + 1 = 10 and y = 16
    // + 4 = 20.
    const int pan = s.pelPanning & 0x0F;
    const int x = s.startAddress % 80 * 9 + (pan >= 8 ? 0 : pan + 1);
    const int y = s.startAddress / 80 * 16 + s.presetRowScan;
    return {x, y};
  }
  std::vector<std::pair<int, int>> Positions() const {
    std::vector<std::pair<int, int>> p;
    // Odd entries were taken after the row scan and panning writes, when the position is complete.
    // The even ones hold a new start address with the old fine position.
    for (size_t i = 1; i < states.size(); i += 2) p.push_back(Position(states[i]));
    return p;
  }

  pc::VirtualClock clock;
  pc::Machine machine{clock, {.hooks = {.interruptsEnabled = [this] { Record(); }}}};
  SmoothScrolling scrolling{machine};
  std::vector<VgaState> states;
};

TEST_F(ScrollTest, RegistersProgrammedForAPosition) {
  struct Case {
    const char* name;
    uint8_t mode;        // BIOS data area video mode
    bool vgaFlag;        // BIOS data area VGA flags bit 0
    uint8_t charHeight;  // BIOS data area character height
    int16_t x, y;
    uint16_t startAddress;
    uint8_t presetRowScan, pan;
  };
  // Text positions divide by the cell size: with 14-line, 9-dot cells, (10, 30) is column 1 and
  // row 2, so the start address is 2 * 80 + 1 = 161, the row scan 2 and the panning 0 for one
  // pixel. With 8-dot cells the panning value is the pixel remainder itself. In the graphics case
  // each line counts 160 towards the start address and the row scan stays 0.
  const Case cases[] = {
      {"PanelShown", 3, true, 16, 0, 112, 560, 0, 8},
      {"RowScan", 3, true, 16, 0, 20, 80, 4, 8},
      {"NineDotNoPan", 3, true, 16, 0, 0, 0, 0, 8},
      {"NineDotOnePixel", 3, true, 16, 1, 0, 0, 0, 0},
      {"NineDotEightPixels", 3, true, 16, 8, 0, 0, 0, 7},
      {"NineDotNextColumn", 3, true, 16, 9, 0, 1, 0, 8},
      {"EightDotNextColumn", 3, false, 16, 9, 0, 1, 0, 1},
      {"EightDotNoColumn", 3, false, 16, 7, 0, 0, 0, 7},
      {"MonochromeIsNineDot", 7, false, 14, 10, 30, 161, 2, 0},
      {"EightLineCharacters", 3, true, 8, 0, 20, 160, 4, 8},
      {"Graphics", 0x12, true, 16, 17, 3, 3 * 160 + 2, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The machine is really set to mode 3 or 7 only. Other modes are just written to the BIOS data
    // area afterwards, since a mode set would overwrite those values.
    SetMode(c.mode == 7 ? 7 : 3);
    machine.Mem().Write8(pc::kBdaVideoMode, c.mode);
    // The two values differ only in bit 0, the one that decides between 9 and 8 dots in mode 3.
    machine.Mem().Write8(pc::kBdaVgaFlags, c.vgaFlag ? 0x11 : 0x10);
    machine.Mem().Write8(pc::kBdaCharHeight, c.charHeight);
    scrolling.ScrollTo(c.x, c.y);
    const auto& vga = machine.Video();
    EXPECT_EQ(vga.CrtController().StartAddress(), c.startAddress);
    EXPECT_EQ(vga.CrtController().PresetRowScan(), c.presetRowScan);
    EXPECT_EQ(vga.Attributes().Register(pc::vga::AttributeController::kPelPanning), c.pan);
    EXPECT_EQ(scrolling.RegistersFor(c.x, c.y),
              (ScrollRegisters{c.startAddress, c.presetRowScan, c.pan}));
  }
}

TEST_F(ScrollTest, StartAddressAfterARetraceThenRowScanAndPanningInTheNext) {
  // A value that ScrollTo(1, 20) will not write, so the first record can show that the row scan
  // had not been touched yet.
  machine.Video().CrtController().SetRegister(pc::vga::Crtc::kPresetRowScan, 9);
  clock.WaitUntil(100 * FrameTiming::kLine, false);  // somewhere in the display period
  scrolling.ScrollTo(1, 20);
  ASSERT_EQ(states.size(), 2u);

  // The VGA takes over a new start address at the next vertical retrace, while panning acts at
  // once. Writing the address early and the other two during that next retrace makes all three
  // change for the same frame.
  const VgaState& first = states[0];
  EXPECT_FALSE(FrameTiming::InVerticalRetrace(first.time));
  // Just after the retrace of the same frame ended.
  EXPECT_EQ(first.time % FrameTiming::kFrame / FrameTiming::kLine, FrameTiming::kRetraceEndLine);
  EXPECT_EQ(first.time / FrameTiming::kFrame, 0u);
  EXPECT_EQ(first.startAddress, 80);
  EXPECT_EQ(first.presetRowScan, 9);  // not yet

  const VgaState& second = states[1];
  EXPECT_TRUE(FrameTiming::InVerticalRetrace(second.time));
  EXPECT_EQ(second.time / FrameTiming::kFrame, 1u);
  EXPECT_EQ(second.presetRowScan, 4);
  EXPECT_EQ(second.pelPanning, 0);
  EXPECT_EQ(second.attributeIndex, 0x33);  // register 13h with the display left on
  // The flip-flop must be back at the index side, or the next write to 3C0h would be taken as
  // data.
  EXPECT_FALSE(second.flipFlopAtData);
  EXPECT_TRUE(machine.Video().Attributes().DisplayOn());
}

TEST_F(ScrollTest, SmoothScrollProgramsEveryScanLineInOrder) {
  struct Case {
    int16_t x0, y0, x1, y1;
    std::vector<std::pair<int, int>> positions;
  };
  std::vector<std::pair<int, int>> up, down;
  for (int y = 1; y <= 112; ++y) up.emplace_back(0, y);
  for (int y = 111; y >= 0; --y) down.emplace_back(0, y);
  // The start position is not programmed again. Both axes move one pixel per step until one
  // arrives, then the other goes on alone, so (0,0) to (2,5) takes five steps, the larger of the
  // two distances.
  const Case cases[] = {
      {0, 0, 0, 0, {}},
      {0, 0, 0, 112, up},
      {0, 112, 0, 0, down},
      {0, 0, 3, 1, {{1, 1}, {2, 1}, {3, 1}}},
      {0, 0, 2, 5, {{1, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}}},
      {20, 3, 18, 0, {{19, 2}, {18, 1}, {18, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "(" << c.x0 << "," << c.y0 << ") to (" << c.x1 << "," << c.y1 << ")");
    states.clear();
    const pc::Nanos start = clock.Now();
    scrolling.SmoothScroll(c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(states.size(), 2 * c.positions.size());
    EXPECT_EQ(Positions(), c.positions);
    // About one frame per step.
    const pc::Nanos frames = (clock.Now() - start) / FrameTiming::kFrame;
    // The first step may begin anywhere in a frame, so n steps last n - 1 or n whole frames. The
    // lower bound adds 1 to the left side because subtracting from an unsigned count of 0 would
    // wrap.
    EXPECT_LE(frames, c.positions.size());
    EXPECT_GE(frames + 1, c.positions.size());
  }
}

TEST_F(ScrollTest, NoStepProgramsNoRegister) {
  machine.Video().CrtController().SetRegister(pc::vga::Crtc::kStartAddressLow, 0x55);
  scrolling.SmoothScroll(0, 0, 0, 0);
  EXPECT_TRUE(states.empty());
  EXPECT_EQ(machine.Video().CrtController().StartAddress(), 0x55);
  // Time has not moved either, so an empty scroll does not wait for a retrace.
  EXPECT_EQ(clock.Now(), 0u);
}

TEST_F(ScrollTest, PictureFollowsTheScrollToThePanel) {
  // Each text row carries its own number as character.
  for (int row = 1; row <= 50; ++row) {
    machine.Mem().Fill(pc::kColourText + pc::Linear(row - 1) * 160, 160, uint8_t(row));
  }
  scrolling.SmoothScroll(0, 0, 0, 112);
  const pc::Picture picture = machine.Snapshot();
  // 112 lines are 7 rows of 16, and 7 * 80 cells = 560, so the first picture row shows text row 8.
  EXPECT_EQ(picture.startAddress, 560);
  EXPECT_EQ(picture.rowScan, 0);
  EXPECT_EQ(picture.panPixels, 0);
  for (int r = 0; r < pc::Picture::kRows; ++r) {
    EXPECT_EQ(picture.At(0, r).character, 8 + r) << "picture row " << r;
    EXPECT_EQ(picture.At(79, r).character, 8 + r) << "picture row " << r;
  }
  scrolling.SmoothScroll(0, 112, 0, 0);
  EXPECT_EQ(machine.Snapshot().At(0, 0).character, 1);
}

TEST_F(ScrollTest, PictureHalfWayShowsTheRowScan) {
  scrolling.SmoothScroll(0, 0, 0, 20);
  const pc::Picture picture = machine.Snapshot();
  EXPECT_EQ(picture.startAddress, 80);
  EXPECT_EQ(picture.rowScan, 4);
}

TEST_F(ScrollTest, MonochromeUsesItsOwnCrtcPort) {
  // Mode 7 has its CRT controller at port 3B4h instead of 3D4h.
  SetMode(7);
  scrolling.ScrollTo(0, 28);  // 14-line cells on a real monochrome card: here the BIOS says 16
  EXPECT_EQ(machine.Video().CrtController().StartAddress(), 80);
  EXPECT_EQ(machine.Video().CrtController().PresetRowScan(), 12);
}

TEST_F(ScrollTest, MissingCharacterHeightIsTakenAs16) {
  machine.Mem().Write16(pc::kBdaCharHeight, 0);
  scrolling.ScrollTo(0, 20);
  EXPECT_EQ(machine.Video().CrtController().StartAddress(), 80);
  EXPECT_EQ(machine.Video().CrtController().PresetRowScan(), 4);
}

class CursorTest : public testing::Test {
 protected:
  // The BIOS's view: function 03h returns the shape in CX and the position in DX.
  pc::Registers ReadCursor() {
    pc::Registers r;
    r.SetAH(0x03);
    machine.Interrupt(0x10, r);
    return r;
  }
  pc::VirtualClock clock;
  pc::Machine machine{clock};
  Cursor cursor{machine};
};

TEST_F(CursorTest, HideAndRestoreForTheMode) {
  struct Case {
    uint8_t mode;
    uint16_t shape;
  };
  // The shape holds the first cursor line in the high byte and the last in the low byte, and the
  // right one depends on the mode.
  for (const Case c : {Case{3, 0x0607}, Case{7, 0x0C0D}}) {
    pc::Registers r;
    r.AX = c.mode;
    machine.Interrupt(0x10, r);
    cursor.HideCursor();
    // Bit 5 of the start line byte switches the cursor off, hence 2000h.
    EXPECT_EQ(ReadCursor().CX, 0x2000);
    EXPECT_TRUE(machine.Video().CrtController().CursorDisabled());
    cursor.RestoreCursor();
    EXPECT_EQ(ReadCursor().CX, c.shape) << "mode " << int(c.mode);
    EXPECT_FALSE(machine.Video().CrtController().CursorDisabled());
  }
}

TEST_F(CursorTest, SetCursorPosIsOneBased) {
  cursor.SetCursorPos(1, 20);
  pc::Registers r = ReadCursor();
  EXPECT_EQ(r.DL(), 0);
  EXPECT_EQ(r.DH(), 19);
  cursor.SetCursorPos(80, 25);
  r = ReadCursor();
  EXPECT_EQ(r.DL(), 79);
  EXPECT_EQ(r.DH(), 24);
  // The location counts cells, so the bottom right corner is 24 * 80 + 79 = 1999.
  EXPECT_EQ(machine.Video().CrtController().CursorLocation(), 24 * 80 + 79);
}

}  // namespace
}  // namespace screen
