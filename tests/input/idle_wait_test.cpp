// Waiting for a key costs input waits, not spinning: while nothing arrives, the reader and the
// editor make a handful of machine calls and then sleep in the machine's input wait, however long
// the wait lasts. On the virtual clock a spinning loop would never let time advance, so each test
// gives up with a failure after a bound on the number of calls instead of hanging.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "input/field_editor.h"
#include "input/key_reader.h"
#include "input_rig.h"

namespace {

using input_test::InputRig;
using input_test::WithMouse;

constexpr long kSpinLimit = 100000;

// Counts every interrupt the program makes once the meter starts, and every status port read: the
// machine is made with Counting(options), then Start marks the end of the rig's own start-up.
struct CallMeter {
  pc::MachineOptions Counting(pc::MachineOptions options) {
    options.hooks.service = [this](uint8_t, pc::Registers&) {
      if (++calls > kSpinLimit) throw std::runtime_error("the wait is spinning");
      return false;
    };
    return options;
  }
  void Start(pc::Machine& machine) {
    machine_ = &machine;
    calls = 0;
  }
  long Total() const { return calls + static_cast<long>(machine_->Video().Status().ReadCount()); }
  long calls = 0;

 private:
  pc::Machine* machine_ = nullptr;
};

struct IdleCase {
  const char* what;
  bool mouse;
  int seconds;              // how long nothing arrives
  bool moveBelowThreshold;  // the pointer moves, but not far enough for a code
};

constexpr IdleCase kIdleCases[] = {
    {"keyboard only, 10 s", false, 10, false},
    {"with a mouse, 10 s", true, 10, false},
    {"with a mouse, 1000 s", true, 1000, false},
    {"a pointer nudge half way does not start a spin", true, 100, true},
};

TEST(IdleWait, ReadKeyCodeSleepsUntilInputComes) {
  for (const IdleCase& c : kIdleCases) {
    SCOPED_TRACE(c.what);
    CallMeter meter;
    InputRig rig(meter.Counting(WithMouse(c.mouse)));
    meter.Start(rig.machine);
    const uint64_t waitsBefore = rig.machine.WaitCount();
    const pc::Nanos key = static_cast<pc::Nanos>(c.seconds) * 1000 * pc::kMillisecond;
    if (c.moveBelowThreshold) {
      rig.clock.Schedule(key / 2, [&] { rig.machine.Mouse().MoveCells(0, 1); });
    }
    rig.clock.Schedule(key, [&] { rig.PushChar('k'); });
    EXPECT_EQ(rig.keys.ReadKeyCode(), 'k');
    EXPECT_EQ(rig.clock.Now(), key);
    // Independent of how long the wait lasted.
    EXPECT_LE(meter.Total(), 12) << "calls during " << c.seconds << " s";
    EXPECT_LE(rig.machine.WaitCount() - waitsBefore, 3u);
    EXPECT_GE(rig.machine.WaitCount() - waitsBefore, 1u);
  }
}

TEST(IdleWait, EditorWaitingForKeysSleeps) {
  CallMeter meter;
  InputRig rig(meter.Counting({}));
  meter.Start(rig.machine);
  // A key every minute for ten minutes, then Enter.
  const pc::Nanos minute = 60'000 * pc::kMillisecond;
  for (int i = 1; i <= 10; ++i) {
    rig.clock.Schedule(static_cast<pc::Nanos>(i) * minute, [&] { rig.PushChar('a'); });
  }
  rig.clock.Schedule(11 * minute, [&] { rig.PushKey("Enter"); });
  std::string value;
  rig.editor.EditTextField(10, 5, 20, "", 0, value, rig.style);
  EXPECT_EQ(value, std::string(10, 'a'));
  const double seconds = static_cast<double>(rig.clock.Now()) / 1e9;
  EXPECT_EQ(seconds, 660.0);
  // Each key costs its redisplay and cursor calls and a few polls, never a call per microsecond.
  EXPECT_LT(static_cast<double>(meter.Total()) / seconds, 0.5) << meter.Total() << " calls";
}

}  // namespace
