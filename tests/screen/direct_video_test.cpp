/*
 * Runs the text-mode drawing code on a virtual PC and reads character and attribute bytes back
 * from video memory. The fixture fills both text windows with a marker byte, so a test sees what
 * was left alone as well as what was drawn. Service calls and interrupt-enable events reach a test
 * through two callbacks; the service callback must be set before a DirectVideo is constructed,
 * because the constructor already queries the adapter. Frame shapes are compared as text pictures
 * by a parameterised suite, while the attribute, repeat and border helpers are checked without a
 * machine.
 */
#include "screen/direct_video.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace screen {
namespace {

// No test here draws with this value as character or attribute, so reading it back means the byte
// was not written.
constexpr uint8_t kUntouched = 0xEE;

class DirectVideoTest : public testing::Test {
 protected:
  // The machine member is complete before this body runs, so the marker replaces what start-up
  // left in the windows. A test that changes mode afterwards has to set bit 7 of the mode number,
  // or the mode set clears the marker.
  DirectVideoTest() {
    machine.Mem().Fill(pc::kColourText, pc::kTextWindow, kUntouched);
    machine.Mem().Fill(pc::kMonoText, pc::kTextWindow, kUntouched);
  }
  // Columns and rows count from 1, and a cell is two bytes: column 80 of row 3 is 2 * 160 + 79 * 2
  // = 478. There is no range check, so rows below 25 address the memory after the visible page.
  static pc::Linear Offset(int column, int row) {
    return pc::Linear(row - 1) * 160 + pc::Linear(column - 1) * 2;
  }
  uint8_t Char(int column, int row, pc::Linear base = pc::kColourText) {
    return machine.Mem().Read8(base + Offset(column, row));
  }
  uint8_t Attr(int column, int row, pc::Linear base = pc::kColourText) {
    return machine.Mem().Read8(base + Offset(column, row) + 1);
  }
  // Rows y1..y2 of columns x1..x2 as text, '.' for an untouched cell; cells of another attribute
  // than `attribute` show as '?'.
  std::vector<std::string> Region(int x1, int y1, int x2, int y2, uint8_t attribute) {
    std::vector<std::string> rows;
    for (int r = y1; r <= y2; ++r) {
      std::string line;
      for (int c = x1; c <= x2; ++c) {
        // Both bytes must still be the marker. A cell with only one of them changed falls through
        // to the attribute test, so a half-written cell does not pass as untouched.
        if (Char(c, r) == kUntouched && Attr(c, r) == kUntouched) {
          line += '.';
        } else if (Attr(c, r) != attribute) {
          line += '?';
        } else {
          line += char(Char(c, r));
        }
      }
      rows.push_back(line);
    }
    return rows;
  }

  // The machine's hooks pass on to these, which each test sets for itself before it acts.
  std::function<bool(uint8_t, pc::Registers&)> answer;
  // Both callbacks are declared before the machine, so they exist before it is built and are
  // destroyed after it. Its hooks can therefore call them at any point of its life.
  std::function<void()> interruptsEnabled;
  pc::MachineOptions Hooked() {
    pc::MachineOptions options;
    // An empty std::function throws when called, hence the check for a target. Without one the
    // hook returns false, which leaves the call unanswered here.
    options.hooks.service = [this](uint8_t n, pc::Registers& r) { return answer && answer(n, r); };
    options.hooks.interruptsEnabled = [this] {
      if (interruptsEnabled) interruptsEnabled();
    };
    return options;
  }

  pc::VirtualClock clock;
  // On the heap: a megabyte inside the fixture puts the parameterised test's interface too far
  // from the object's start for the sanitizer's type check.
  std::unique_ptr<pc::Machine> ownMachine = std::make_unique<pc::Machine>(clock, Hooked());
  // Bound to the heap object, so it must stay declared after ownMachine.
  pc::Machine& machine = *ownMachine;
};

TEST(Attributes, MakeAttribute) {
  struct Case {
    uint8_t foreground, background, attribute;
  };
  // The background goes into the high four bits: 14 on 1 gives 1 * 16 + 14 = 1Eh. It is not cut to
  // three bits, so background 12 sets bit 7 as well and 15 on 12 gives CFh.
  for (const Case c : {Case{14, 1, 0x1E}, Case{15, 12, 0xCF}, Case{0, 0, 0x00}, Case{7, 0, 0x07},
                       Case{15, 15, 0xFF}}) {
    EXPECT_EQ(MakeAttribute(c.foreground, c.background), c.attribute)
        << int(c.foreground) << "/" << int(c.background);
  }
}

TEST(Attributes, RepeatChar) {
  struct Case {
    uint8_t count;
    size_t length;
  };
  // Up to 80 the count is the length. Above that the result is a single character, not a row cut
  // to 80: 81 and 255 both give length 1.
  for (const Case c :
       {Case{0, 0}, Case{1, 1}, Case{79, 79}, Case{80, 80}, Case{81, 1}, Case{255, 1}}) {
    EXPECT_EQ(RepeatChar(c.count, 0xC4), std::string(c.length, char(0xC4))) << int(c.count);
  }
}

TEST(Attributes, BorderStyles) {
  struct Case {
    BorderStyle style;
    BorderChars chars;
  };
  // The order is top left, top right, bottom left, bottom right, horizontal, vertical. Style 0 is
  // blank and 1 to 4 are line styles; the two higher values tested, 5 and 177, serve as the
  // character for all six places.
  for (const Case& c : {
           Case{0, {' ', ' ', ' ', ' ', ' ', ' '}},
           Case{1, {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3}},
           Case{2, {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA}},
           Case{3, {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA}},
           Case{4, {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3}},
           Case{5, {5, 5, 5, 5, 5, 5}},
           Case{177, {177, 177, 177, 177, 177, 177}},
       }) {
    EXPECT_EQ(BorderCharsOf(c.style), c.chars) << int(c.style);
  }
}

// The unit's start-up: mode from INT 10h/0Fh, then the adapter probes in order until one answers.
TEST_F(DirectVideoTest, StartUp) {
  struct Case {
    const char* name;
    uint8_t mode;
    bool vga, mcga, ega;  // which probes answer
    uint16_t segment;
    bool snow;
    int probes;  // probe calls made
  };
  // The probe count fixes the order VGA, MCGA, EGA and that probing stops at the first answer. The
  // monochrome row lets all three answer to show that mode 7 asks none of them. Snow checking is
  // on only when three probes went unanswered.
  const Case cases[] = {
      {"Monochrome", 7, true, true, true, kMonoSegment, false, 0},
      {"Vga", 3, true, true, true, kColourSegment, false, 1},
      {"Mcga", 3, false, true, false, kColourSegment, false, 2},
      {"Ega", 3, false, false, true, kColourSegment, false, 3},
      {"PlainColourAdapter", 3, false, false, false, kColourSegment, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint16_t> calls;  // AX of every INT 10h after the mode query
    // Assigned anew in each round because it refers to that round's case and call list.
    answer = [&](uint8_t number, pc::Registers& r) {
      if (number != 0x10) return false;
      if (r.AH() == 0x0F) {
        r.SetAL(c.mode);
        return true;
      }
      calls.push_back(r.AX);
      if (r.AX == 0x1C00 && r.CX == 0x0007 && c.vga) r.SetAL(0x1C);
      if (r.AH() == 0x12 && r.BL() == 0x32 && c.mcga) r.SetAL(0x12);
      // This probe has no success code in AL: it is sent with CX = FFFFh, and a changed CX is the
      // answer.
      if (r.AH() == 0x12 && r.BL() == 0x10 && r.CX == 0xFFFF && c.ega) r.CX = 0x0009;
      return true;
    };
    DirectVideo video(machine);
    EXPECT_EQ(video.DisplaySegment, c.segment);
    EXPECT_EQ(video.ActiveScreen, (ScreenAddress{c.segment, 0}));
    EXPECT_EQ(video.SnowCheck, c.snow);
    EXPECT_EQ(int(calls.size()), c.probes);
  }
}

TEST_F(DirectVideoTest, StartUpOnTheVirtualVga) {
  // No callback is set, so the replies come from the machine itself. In a colour mode, SnowCheck
  // being off means that one of the adapter probes was answered.
  DirectVideo video(machine);
  EXPECT_EQ(video.DisplaySegment, kColourSegment);
  EXPECT_FALSE(video.SnowCheck);
}

TEST_F(DirectVideoTest, WriteStringAtAlwaysUsesTheColourBufferAndReachesTheOffscreenPage) {
  pc::Registers r;
  r.AX = 0x0007 | 0x80;  // monochrome mode, memory kept
  machine.Interrupt(0x10, r);
  WriteStringAt(machine.Mem(), 79, 26, 0x4F, "abcd");
  EXPECT_EQ(Char(79, 26), 'a');
  EXPECT_EQ(Attr(79, 26), 0x4F);
  EXPECT_EQ(Char(80, 26), 'b');
  EXPECT_EQ(Char(1, 27), 'c');  // runs on past column 80
  EXPECT_EQ(Char(2, 27), 'd');
  EXPECT_EQ(Char(3, 27), kUntouched);
  // Monochrome mode is active at this point, yet its window stays untouched: the function is given
  // only the memory and does not follow the mode.
  EXPECT_EQ(Char(79, 26, pc::kMonoText), kUntouched);
  WriteStringAt(machine.Mem(), 5, 5, 0x4F, "");
  EXPECT_EQ(Char(5, 5), kUntouched);
}

TEST_F(DirectVideoTest, FastWriteFollowsTheActiveScreen) {
  pc::Registers r;
  r.AX = 0x0087;  // mode 7, memory kept
  machine.Interrupt(0x10, r);
  // Constructed after the mode change, since the screen segment is chosen in the constructor.
  DirectVideo video(machine);
  video.FastWrite(80, 3, 0x70, "xy");
  EXPECT_EQ(Char(80, 3, pc::kMonoText), 'x');
  EXPECT_EQ(Attr(80, 3, pc::kMonoText), 0x70);
  EXPECT_EQ(Char(1, 4, pc::kMonoText), 'y');
  EXPECT_EQ(Char(80, 3), kUntouched);
}

TEST_F(DirectVideoTest, SnowCheckWritesEveryCellDuringABlankingInterval) {
  DirectVideo video(machine);
  // Forced on, because start-up turns it off for the virtual VGA.
  video.SnowCheck = true;
  int cells = 0;
  // Installed after the constructor so that only events during FastWrite count. With one event per
  // cell, the counter is also the index of the cell just stored.
  interruptsEnabled = [&] {
    // Each cell is stored with interrupts off, just before they come back on.
    const uint8_t status = pc::vga::InputStatus::ValueAt(clock.Now());
    // Bit 0 is set while the display is disabled and bit 3 during vertical retrace; either one
    // allows a store.
    EXPECT_NE(status & 0x09, 0) << "cell " << cells << " written during the display period";
    EXPECT_EQ(Char(10 + cells, 2), uint8_t('A' + cells));
    ++cells;
  };
  // Starting in the display period forces the first cell to wait. From inside a blanking interval,
  // a write that never waits could pass.
  clock.WaitUntil(5 * pc::vga::FrameTiming::kLine, false);  // inside the display period
  video.FastWrite(10, 2, 0x1E, "ABCDE");
  EXPECT_EQ(cells, 5);
  EXPECT_EQ(Attr(14, 2), 0x1E);
}

TEST_F(DirectVideoTest, FillAreaClipsAtColumn80Only) {
  DirectVideo video(machine);
  // Columns 78 to 80 are filled. Unclipped, column 100 would reach 20 cells into the following
  // row, which is why the start of rows 3 and 4 is checked below.
  video.FillArea(78, 2, 100, 3, 14, 1);
  EXPECT_EQ(Region(77, 2, 80, 3, 0x1E), (std::vector<std::string>{".   ", ".   "}));
  EXPECT_EQ(Char(1, 3), kUntouched);  // nothing ran on into the next row
  EXPECT_EQ(Char(1, 4), kUntouched);
  video.FillArea(1, 6, 5, 5, 14, 1);  // y1 > y2: nothing
  EXPECT_EQ(Region(1, 5, 5, 6, 0x1E), (std::vector<std::string>{".....", "....."}));
}

struct FrameCase {
  const char* name;
  int16_t x1, y1, x2, y2;
  BorderStyle style;
  // True selects DrawBox, which also blanks the inside; DrawFrame leaves the inside as it was.
  bool box;
  std::vector<std::string> picture;  // columns x1 - 1 .. x2 + 1, rows y1 - 1 .. y2 + 1
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class Frames : public DirectVideoTest, public testing::WithParamInterface<FrameCase> {};

TEST_P(Frames, Geometry) {
  const FrameCase& c = GetParam();
  DirectVideo video(machine);
  if (c.box) {
    video.DrawBox(c.x1, c.y1, c.x2, c.y2, 15, 4, c.style);
  } else {
    video.DrawFrame(c.x1, c.y1, c.x2, c.y2, 15, 4, c.style);
  }
  // The margin of one cell on each side exposes drawing outside the frame, so x1 and y1 must be at
  // least 2. Colour 15 on 4 is 4Fh, and a cell in another colour turns into '?' and fails too.
  EXPECT_EQ(Region(c.x1 - 1, c.y1 - 1, c.x2 + 1, c.y2 + 1, 0x4F), c.picture);
}

// CP437 line characters as bytes in the expected pictures.
std::string S(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += char(b);
  return s;
}
constexpr int D = '.';

// A picture is x2 - x1 + 3 wide and y2 - y1 + 3 high: "Single" spans columns 3 to 7 and rows 2 to
// 5, giving 7 by 6. The small cases cover two columns, where the corners touch, and two rows,
// where neither sides nor inside exist. In the blank style a space is a written cell and a dot an
// untouched one.
INSTANTIATE_TEST_SUITE_P(
    DirectVideo, Frames,
    testing::Values(FrameCase{"Single",
                              3,
                              2,
                              7,
                              5,
                              1,
                              false,
                              {".......", S({D, 0xDA, 0xC4, 0xC4, 0xC4, 0xBF, D}),
                               S({D, 0xB3, D, D, D, 0xB3, D}), S({D, 0xB3, D, D, D, 0xB3, D}),
                               S({D, 0xC0, 0xC4, 0xC4, 0xC4, 0xD9, D}), "......."}},
                    FrameCase{"DoubleBoxFillsTheInside",
                              3,
                              2,
                              6,
                              4,
                              2,
                              true,
                              {"......", S({D, 0xC9, 0xCD, 0xCD, 0xBB, D}),
                               S({D, 0xBA, ' ', ' ', 0xBA, D}), S({D, 0xC8, 0xCD, 0xCD, 0xBC, D}),
                               "......"}},
                    FrameCase{"DoubleSides",
                              2,
                              2,
                              4,
                              4,
                              3,
                              false,
                              {".....", S({D, 0xD6, 0xC4, 0xB7, D}), S({D, 0xBA, D, 0xBA, D}),
                               S({D, 0xD3, 0xC4, 0xBD, D}), "....."}},
                    FrameCase{"DoubleTopAndBottom",
                              2,
                              2,
                              4,
                              4,
                              4,
                              false,
                              {".....", S({D, 0xD5, 0xCD, 0xB8, D}), S({D, 0xB3, D, 0xB3, D}),
                               S({D, 0xD4, 0xCD, 0xBE, D}), "....."}},
                    FrameCase{"CornersSideBySide",
                              5,
                              3,
                              6,
                              5,
                              1,
                              false,
                              {"....", S({D, 0xDA, 0xBF, D}), S({D, 0xB3, 0xB3, D}),
                               S({D, 0xC0, 0xD9, D}), "...."}},
                    FrameCase{"NoSideRows",
                              5,
                              3,
                              8,
                              4,
                              2,
                              true,
                              {"......", S({D, 0xC9, 0xCD, 0xCD, 0xBB, D}),
                               S({D, 0xC8, 0xCD, 0xCD, 0xBC, D}), "......"}},
                    FrameCase{"BlankStyleBlanksTheFrameInItsColour",
                              2,
                              2,
                              5,
                              4,
                              0,
                              false,
                              {"......", ".    .", ". .. .", ".    .", "......"}},
                    FrameCase{"ShadeStyle",
                              2,
                              2,
                              4,
                              4,
                              177,
                              false,
                              {".....", S({D, 177, 177, 177, D}), S({D, 177, D, 177, D}),
                               S({D, 177, 177, 177, D}), "....."}}),
    [](const testing::TestParamInfo<FrameCase>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace screen
