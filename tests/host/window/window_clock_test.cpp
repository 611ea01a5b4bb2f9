// The window's port of the paced clock: a frame is presented only when it looks different from
// the last one presented, and the window wakes for every blink phase it shows.

#include "host/window/window_clock.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/machine.h"

namespace {

// Stands in for the real window: time stands still, waiting returns at once, and each presented
// picture is copied so that a test can count and inspect them.
class RecordingWindow : public host::window::WindowPort {
 public:
  pc::Nanos Now() override { return 0; }
  bool Wait(pc::Nanos, bool) override { return false; }
  void Present(const pc::Picture& picture) override { presented.push_back(picture); }
  std::vector<pc::Picture> presented;
};

class WindowFramesTest : public testing::Test {
 protected:
  WindowFramesTest() { machine.Con().TextMode(3); }
  // Writes straight to text memory, two bytes a cell with the character first: column 1 of row 0
  // is at offsets 2 and 3.
  void Put(int column, int row, uint8_t character, uint8_t attribute) {
    const pc::Linear at = pc::kColourText + static_cast<pc::Linear>((row * 80 + column) * 2);
    machine.Mem().Write8(at, character);
    machine.Mem().Write8(at + 1, attribute);
  }
  // One word write sets index and data together, the index in the low byte: Crtc(0x0A, 0x20) sends
  // 0x200A.
  void Crtc(uint8_t index, uint8_t value) {
    machine.OutWord(0x3D4, static_cast<uint16_t>(index | value << 8));
  }

  // The order matters: the machine is built on the clock and the frames on the window, so each
  // must be declared after what it uses.
  pc::VirtualClock clock;
  pc::Machine machine{clock};
  RecordingWindow window;
  host::window::WindowFrames frames{window};
};

TEST_F(WindowFramesTest, AFrameThatLooksTheSameIsNotPresentedAgain) {
  Crtc(0x0A, 0x20);  // no cursor
  Put(0, 0, 'A', 0x07);
  frames.Present(machine.Snapshot());
  frames.Present(machine.Snapshot());
  ASSERT_EQ(window.presented.size(), 1u);
  // A later frame number alone shows nothing new.
  pc::Picture later = machine.Snapshot();
  later.frame += 5;
  frames.Present(later);
  EXPECT_EQ(window.presented.size(), 1u);
  Put(1, 0, 'B', 0x07);
  frames.Present(machine.Snapshot());
  ASSERT_EQ(window.presented.size(), 2u);
  EXPECT_EQ(window.presented[1].At(1, 0).character, 'B');
}

TEST_F(WindowFramesTest, ShowsTheBlinkPhasesOfWhatIsOnScreen) {
  struct Case {
    uint8_t attribute;
    bool cursor;
    bool characterBlink, cursorBlink;
  };
  // Bit 7 of the attribute makes a character blink, which is all that separates 0x87 from 0x07.
  // The four cases pair it with the cursor on and off.
  for (const Case& c : {Case{0x07, false, false, false}, Case{0x87, false, true, false},
                        Case{0x07, true, false, true}, Case{0x87, true, true, true}}) {
    Crtc(0x0A, c.cursor ? 14 : 0x20);
    Crtc(0x0B, 15);
    Put(0, 0, 'X', c.attribute);
    const auto phases = frames.Present(machine.Snapshot());
    EXPECT_EQ(phases.characterBlink, c.characterBlink) << int(c.attribute) << " " << c.cursor;
    EXPECT_EQ(phases.cursorBlink, c.cursorBlink) << int(c.attribute) << " " << c.cursor;
  }
}

}  // namespace
