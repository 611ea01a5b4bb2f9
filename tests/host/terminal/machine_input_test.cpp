// The terminal's keys and mouse as the machine's: type-ahead waits behind the BIOS buffer, and
// mouse reports in cells become relative motion and buttons.

#include "host/terminal/machine_input.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using host::terminal::MachineInput;
using host::terminal::MouseReport;

class MachineInputTest : public testing::Test {
 protected:
  MachineInputTest() { input.Attach(machine); }
  pc::VirtualClock clock;
  pc::Machine machine{clock};
  MachineInput input;
};

TEST_F(MachineInputTest, KeysBeyondTheBiosBufferWaitForRoomInOrder) {
  const size_t typed = pc::Keyboard::kCapacity + 5;
  for (size_t i = 0; i < typed; ++i) input.Key({static_cast<uint8_t>('a' + i % 26), 0x1E});
  EXPECT_TRUE(input.Deliver());
  EXPECT_EQ(machine.Keys().Size(), pc::Keyboard::kCapacity);
  EXPECT_FALSE(input.Deliver()) << "no room: nothing moved";
  std::vector<uint8_t> read;
  while (read.size() < typed) {
    while (!machine.Keys().Empty()) read.push_back(machine.Keys().Pop()->ascii);
    input.Deliver();
  }
  for (size_t i = 0; i < typed; ++i) EXPECT_EQ(read[i], 'a' + i % 26) << i;
  EXPECT_FALSE(input.Deliver());
}

TEST_F(MachineInputTest, KeysBeyondTheQueuesLimitAreDropped) {
  for (size_t i = 0; i < MachineInput::kMaxQueuedKeys + 10; ++i) input.Key({'k', 0x25});
  size_t read = 0;
  while (input.Deliver()) {
    while (!machine.Keys().Empty()) {
      machine.Keys().Pop();
      ++read;
    }
  }
  EXPECT_EQ(read, MachineInput::kMaxQueuedKeys);
}

TEST_F(MachineInputTest, MouseReportsMoveByCellsFromTheFirstOne) {
  struct Step {
    MouseReport report;
    bool delivered;   // Deliver() after it
    int column, row;  // the mouse's position after it, in cells from the start
    uint8_t buttons;
  };
  const int x0 = machine.Mouse().X(), y0 = machine.Mouse().Y();
  const std::vector<Step> steps = {
      {{.column = 10, .row = 5}, false, 0, 0, 0},  // fixes the position only
      {{.column = 12, .row = 6}, true, 2, 1, 0},
      {{.column = 12, .row = 6}, false, 2, 1, 0},  // the same cell again
      {{.column = 12, .row = 6, .buttons = 1}, true, 2, 1, 1},
      {{.column = 30, .row = 20, .buttons = 1, .wheel = 1}, false, 2, 1, 1},  // the wheel
      {{.column = 11, .row = 4, .buttons = 0}, true, 1, -1, 0},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    input.Mouse(steps[i].report);
    EXPECT_EQ(input.Deliver(), steps[i].delivered) << "step " << i;
    EXPECT_EQ(machine.Mouse().X() - x0, steps[i].column * 8) << "step " << i;
    EXPECT_EQ(machine.Mouse().Y() - y0, steps[i].row * 8) << "step " << i;
    EXPECT_EQ(machine.Mouse().Buttons(), steps[i].buttons) << "step " << i;
  }
}

}  // namespace
