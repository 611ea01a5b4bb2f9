// The page's timers for the program's waits, over a simulated browser on virtual time: a timer
// fires a turn of the event loop after the whole milliseconds it was set for, and every one
// resumes the program's stack. Animations keep their length while the page sets about one timer
// per wait of the program and per look at the picture, not a stream of zero-length ones.

#include "host/web/timer_length.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "host/pacing/paced_clock.h"
#include "host/picture/text_renderer.h"
#include "pc/machine.h"

namespace {

using host::pacing::FramePacer;
using pc::Nanos;
using pc::vga::FrameTiming;

constexpr Nanos kMs = pc::kMillisecond;
// What a turn of the browser's event loop costs before the program runs again.
constexpr Nanos kTurn = 40'000;

class SimulatedBrowser : public host::pacing::ClockPort {
 public:
  Nanos Now() override { return now; }
  bool Wait(Nanos until, bool /*precise*/) override {
    if (until <= now) return false;
    const double ms = host::web::TimerLength(now, until);
    if (ms < 0) throw pc::Shutdown("waits for input", 0);
    EXPECT_EQ(ms, std::floor(ms)) << "the browser's timers take whole milliseconds";
    ++timers;
    now += static_cast<Nanos>(ms) * kMs + kTurn;
    return false;
  }
  FramePacer::Phases Present(const pc::Picture& picture) override {
    ++presents;
    return {.characterBlink = host::picture::ShowsBlink(picture),
            .cursorBlink = picture.cursor.visible};
  }

  Nanos now = 0;
  int timers = 0;
  int presents = 0;
};

// Counts the program's waits.
class CountingClock : public host::pacing::PacedClock {
 public:
  using PacedClock::PacedClock;
  void WaitUntil(Nanos deadline, bool wakeOnInput) override {
    ++waits;
    PacedClock::WaitUntil(deadline, wakeOnInput);
  }
  int waits = 0;
};

struct Motion {
  std::string name;
  std::function<void(pc::Machine&)> program;
  Nanos machineEnd;  // where the program's own timing puts its end
};

void Put(pc::Machine& machine, int column, uint8_t character) {
  machine.Mem().Write8(pc::kColourText + static_cast<pc::Linear>(column * 2), character);
}

TEST(TimerLength, AnimationsKeepTheirLengthWithAboutOneTimerPerWaitAndLook) {
  const Motion motions[] = {
      // The exit screen's rising credits: a character drawn, 5 ms, rubbed out, one row higher.
      {"rising credits",
       [](pc::Machine& m) {
         for (int step = 0; step < 360; ++step) {
           Put(m, step / 9, 'A');
           m.Delay(5);
           Put(m, step / 9, ' ');
         }
       },
       360 * 5 * kMs},
      // A palette fade: a millisecond per step.
      {"fade",
       [](pc::Machine& m) {
         for (int step = 0; step < 64; ++step) {
           Put(m, 0, static_cast<uint8_t>('0' + step % 10));
           m.Delay(1);
         }
       },
       64 * kMs},
      // A glide that waits for each retrace by polling the input status register.
      {"retrace poll",
       [](pc::Machine& m) {
         for (int frame = 0; frame < 112; ++frame) {
           while ((m.In(0x3DA) & 0x08) == 0) {
           }
           while ((m.In(0x3DA) & 0x08) != 0) {
           }
           Put(m, 0, static_cast<uint8_t>('0' + frame % 10));
         }
       },
       111 * FrameTiming::kFrame + FrameTiming::kRetraceEndLine * FrameTiming::kLine},
  };
  for (const Motion& motion : motions) {
    SCOPED_TRACE(motion.name);
    SimulatedBrowser browser;
    CountingClock clock(browser);
    pc::Machine machine(clock);
    clock.Attach(machine);
    machine.Con().TextMode(3);
    machine.OutWord(0x3D4, 0x200A);  // no cursor
    motion.program(machine);
    const int waits = clock.waits;
    // The program sees exactly the moments it waited for, and the page keeps to its clock.
    EXPECT_EQ(clock.Now(), motion.machineEnd);
    EXPECT_GE(browser.now, motion.machineEnd);
    EXPECT_LT(browser.now - motion.machineEnd, 2 * kMs);
    // At most a timer per wait of the program and two a frame for the looks at the picture.
    const auto frames = static_cast<double>(browser.now) / FrameTiming::kFrame;
    EXPECT_LE(browser.timers, static_cast<double>(waits) + 2.0 * frames + 2.0)
        << browser.timers << " timers for " << waits << " waits over " << frames << " frames";
    EXPECT_GT(browser.presents, 0);
  }
}

}  // namespace
