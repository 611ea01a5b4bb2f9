// The paced clock and its frame pacer over a simulated host: which frames are presented, when,
// how often an idle program wakes the host, and how late wake-ups and slow presents are taken up.

#include "host/pacing/paced_clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "host/pacing/frame_pacer.h"
#include "host/pacing/late_wake.h"
#include "host/picture/text_renderer.h"
#include "pc/machine.h"

namespace {

using host::pacing::FramePacer;
using host::pacing::PacedClock;
using pc::Nanos;
using pc::vga::FrameTiming;

constexpr Nanos kSecond = 1000 * pc::kMillisecond;

// A host whose time passes only in waits, with input scheduled at set moments.
class SimulatedHost : public host::pacing::ClockPort {
 public:
  Nanos Now() override { return now; }
  bool Wait(Nanos until, bool precise) override {
    if (until > now) {
      ++wakeUps;
      if (precise) ++preciseWakeUps;
    }
    if (repaintAt && *repaintAt <= std::max(now, until)) {
      // The host wants a new frame (resized, resumed): the wait ends there, without input.
      now = std::max(now, *repaintAt);
      repaintAt.reset();
      repaint = true;
      return false;
    }
    if (!events.empty() && events.begin()->first <= std::max(now, until)) {
      now = std::max(now, events.begin()->first);
      auto node = events.extract(events.begin());
      node.mapped()();
      return true;
    }
    if (until == pc::kForever || until > limit) {
      sleptUntilInput = until == pc::kForever;
      throw pc::Shutdown("simulation over", 0);
    }
    // A loaded host wakes `lateness` after the deadline it was given.
    if (until > now) now = until + lateness;
    return false;
  }
  // As a window: shows only a frame that looks different from the last, and every blink phase.
  FramePacer::Phases Present(const pc::Picture& picture) override {
    if (!shown || !host::picture::SameView(*shown, picture)) {
      shown = picture;
      presented.push_back(picture);
      presentedAt.push_back(now);
      now += presentCost;
    }
    return {.characterBlink = host::picture::ShowsBlink(picture),
            .cursorBlink = picture.cursor.visible};
  }
  // A repaint forgets what was shown, as a terminal does.
  bool TakeRepaint() override {
    if (repaint) shown.reset();
    return std::exchange(repaint, false);
  }

  Nanos now = 0;
  Nanos lateness = 0;
  Nanos limit = 10 * kSecond;
  Nanos presentCost = 0;           // host time a present takes (a slow X server, a slow terminal)
  bool repaint = false;            // the host wants a frame although the program did not run
  std::optional<Nanos> repaintAt;  // when it comes to want one
  std::multimap<Nanos, std::function<void()>> events;
  std::optional<pc::Picture> shown;  // the last frame presented
  std::vector<pc::Picture> presented;
  std::vector<Nanos> presentedAt;
  int wakeUps = 0;
  int preciseWakeUps = 0;  // of them, sleeps until the program's own deadline
  bool sleptUntilInput = false;
};

class PacedClockTest : public testing::Test {
 protected:
  PacedClockTest() { clock.Attach(machine); }

  void Crtc(uint8_t index, uint8_t value) {
    machine.OutWord(0x3D4, static_cast<uint16_t>(index | value << 8));
  }
  void Put(int column, int row, uint8_t character, uint8_t attribute) {
    const pc::Linear at = pc::kColourText + static_cast<pc::Linear>((row * 80 + column) * 2);
    machine.Mem().Write8(at, character);
    machine.Mem().Write8(at + 1, attribute);
  }
  // Runs the program until the simulation ends it.
  void Run(const std::function<void()>& program) {
    try {
      program();
    } catch (const pc::Shutdown&) {
    }
  }
  // Frame numbers of the presented frames.
  std::vector<uint64_t> PresentedFrames() const {
    std::vector<uint64_t> frames;
    for (const auto& p : host.presented) frames.push_back(p.frame);
    return frames;
  }

  SimulatedHost host;
  PacedClock clock{host};
  pc::Machine machine{clock};
};

TEST_F(PacedClockTest, IdleProgramIsPresentedOnceThenSleepsUntilInput) {
  machine.Con().TextMode(3);
  Crtc(0x0A, 0x20);  // no cursor, no blinking cell: nothing changes by itself
  Put(0, 0, 'Q', 0x1F);
  Run([&] { machine.WaitForInput(); });
  ASSERT_EQ(host.presented.size(), 1u);
  EXPECT_EQ(host.presented[0].At(0, 0).character, 'Q');
  EXPECT_TRUE(host.sleptUntilInput);
  EXPECT_LE(host.wakeUps, 3);
}

// The host wants a frame of its own (its terminal was resized, or the job resumed with the screen
// lost): the picture is presented again within a frame, and the program's wait goes on.
TEST_F(PacedClockTest, AHostRepaintPresentsTheSamePictureAgainWithoutWakingTheProgram) {
  machine.Con().TextMode(3);
  Crtc(0x0A, 0x20);
  Put(0, 0, 'R', 0x1F);
  host.repaintAt = kSecond / 2;
  bool returned = false;
  Run([&] {
    machine.WaitForInput();
    returned = true;
  });
  EXPECT_FALSE(returned);
  EXPECT_TRUE(host.sleptUntilInput);
  ASSERT_EQ(host.presented.size(), 2u);
  EXPECT_EQ(host.presented[1].At(0, 0).character, 'R');
  EXPECT_GE(host.presentedAt[1], kSecond / 2);
  EXPECT_LT(host.presentedAt[1] - kSecond / 2, 2 * FrameTiming::kFrame);
}

TEST_F(PacedClockTest, InputEndsTheWaitAndTheNewPictureFollows) {
  machine.Con().TextMode(3);
  Crtc(0x0A, 0x20);
  host.events.emplace(kSecond / 2, [&] { machine.Keys().Push({'x', 0x2D}); });
  Run([&] {
    machine.WaitForInput();
    EXPECT_EQ(machine.Keys().Pop(), (pc::BiosKey{'x', 0x2D}));
    EXPECT_EQ(host.now, kSecond / 2);
    Put(1, 1, 'x', 0x07);
    machine.WaitForInput();
  });
  ASSERT_EQ(host.presented.size(), 2u);
  EXPECT_EQ(host.presented[1].At(1, 1).character, 'x');
  // Shown with the next frame after the key: within two frames.
  EXPECT_LT(host.presentedAt[1] - kSecond / 2, 2 * FrameTiming::kFrame);
}

TEST_F(PacedClockTest, ChangesArePresentedAtMostOncePerFrameAtDisplayStart) {
  machine.Con().TextMode(3);
  Crtc(0x0A, 0x20);
  Run([&] {
    for (int i = 0; i < 300; ++i) {
      Put(i % 80, 0, static_cast<uint8_t>('0' + (i + i / 80) % 10), 0x07);
      machine.Delay(1);
    }
    machine.WaitForInput();
  });
  const auto frames = PresentedFrames();
  ASSERT_GE(frames.size(), 2u);
  for (size_t i = 1; i < frames.size(); ++i) EXPECT_LT(frames[i - 1], frames[i]);
  for (size_t i = 0; i < frames.size(); ++i) {
    // Presented as the frame's display period begins, not later than one millisecond into it.
    EXPECT_LT(host.presentedAt[i] - FramePacer::DisplayStart(frames[i]), pc::kMillisecond);
  }
  // About 300 ms of changes: one frame each 14.3 ms, not one per change.
  EXPECT_NEAR(static_cast<double>(frames.size()), 300.0 / 14.27, 3.0);
  EXPECT_EQ(host.presented.back().At(299 % 80, 0).character, '0' + (299 + 299 / 80) % 10);
}

// The register writes of a smooth scroll step, polling the input status register as the
// program does: start address after a retrace has ended, row scan at the next one's start.
void ScrollStep(pc::Machine& machine, int y) {
  auto waitRetrace = [&](bool in) {
    while (((machine.In(0x3DA) & 0x08) != 0) != in) {
    }
  };
  const int start = (y / 16) * 80;
  waitRetrace(true);
  waitRetrace(false);
  machine.OutWord(0x3D4, static_cast<uint16_t>(0x0C | (start >> 8) << 8));
  machine.OutWord(0x3D4, static_cast<uint16_t>(0x0D | (start & 0xFF) << 8));
  waitRetrace(true);
  machine.OutWord(0x3D4, static_cast<uint16_t>(0x08 | (y % 16) << 8));
  machine.Out(0x3C0, 0x33);
  machine.Out(0x3C0, 0x08);
}

// How the host passes time: how late each sleep wakes, and how long presenting a frame takes.
struct HostTiming {
  Nanos lateness = 0, presentCost = 0;
};

class LateHostTest : public PacedClockTest, public testing::WithParamInterface<HostTiming> {};

// With the host waking late (beyond the 64 us retrace, up to a few milliseconds), presenting a
// frame taking longer than the retrace, both, or neither: no retrace is lost, so the glide keeps
// one scan line per frame and its designed length; machine time trails the host's meanwhile and
// catches up when a key ends a wait.
TEST_P(LateHostTest, SmoothScrollGlidesOneScanLinePerFrameWithoutJumps) {
  host.lateness = GetParam().lateness;
  host.presentCost = GetParam().presentCost;
  machine.Con().TextMode(3);
  Crtc(0x0A, 0x20);
  for (int row = 0; row < 40; ++row) Put(0, row, static_cast<uint8_t>('A' + row % 26), 0x07);
  Run([&] { machine.Con().Delay(50); });  // the first frame, unscrolled
  host.presented.clear();
  const Nanos start = host.now;
  Nanos glideEnd = 0;
  host.events.emplace(5 * kSecond, [&] { machine.Keys().Push({'x', 0x2D}); });
  Run([&] {
    for (int y = 1; y <= 112; ++y) ScrollStep(machine, y);
    glideEnd = host.now;
    machine.WaitForInput();
    EXPECT_EQ(clock.Now(), host.now) << "caught up on the key";
  });
  ASSERT_FALSE(host.presented.empty());
  int previous = 0;
  uint64_t previousFrame = 0;
  for (size_t i = 0; i < host.presented.size(); ++i) {
    const pc::Picture& p = host.presented[i];
    const int position = p.startAddress / 80 * 16 + p.rowScan;
    // The top text row shown must be the one the position names: no row jumps.
    ASSERT_EQ(p.At(0, 0).character, 'A' + (position / 16) % 26) << "frame " << i;
    ASSERT_EQ(position, previous + 1) << "frame " << i;
    if (i > 0) {
      ASSERT_EQ(p.frame, previousFrame + 1) << "one scan line per displayed frame";
    }
    previous = position;
    previousFrame = p.frame;
  }
  EXPECT_EQ(previous, 112);
  // 112 frames of machine time, within two frames; the host's time is later by the lag.
  EXPECT_LE(glideEnd - start, 114 * FrameTiming::kFrame + host::pacing::kMaxLag);
}

std::string HostTimingName(const testing::TestParamInfo<HostTiming>& info) {
  const HostTiming& t = info.param;
  if (t.lateness == 0 && t.presentCost == 0) return "OnTime";
  std::string name;
  if (t.lateness > 0) name += "Late" + std::to_string(t.lateness / 1000) + "us";
  if (t.presentCost > 0) name += "Presents" + std::to_string(t.presentCost / 1000) + "us";
  return name;
}

INSTANTIATE_TEST_SUITE_P(HostWakeUps, LateHostTest,
                         testing::Values(HostTiming{}, HostTiming{.lateness = 200'000},
                                         HostTiming{.lateness = pc::kMillisecond},
                                         HostTiming{.presentCost = 2'000'000},
                                         HostTiming{.lateness = 200'000, .presentCost = 2'000'000}),
                         HostTimingName);

// Presenting takes 5 ms of the program's waits, as under a software X server: the glide still
// gains one scan line each display frame, and steps timed by 5 ms delays still take 5 ms each.
TEST_F(PacedClockTest, SlowPresentsNeitherLoseFramesNorStretchDelays) {
  host.presentCost = 5 * pc::kMillisecond;
  machine.Con().TextMode(3);
  Crtc(0x0A, 0x20);
  for (int row = 0; row < 40; ++row) Put(0, row, static_cast<uint8_t>('A' + row % 26), 0x07);
  Run([&] { machine.WaitForInput(); });
  host.presented.clear();
  const Nanos glideFrom = host.now;
  Run([&] {
    for (int y = 1; y <= 112; ++y) ScrollStep(machine, y);
    machine.WaitForInput();
  });
  ASSERT_EQ(host.presented.size(), 112u);
  for (size_t i = 1; i < host.presented.size(); ++i) {
    ASSERT_EQ(host.presented[i].frame, host.presented[i - 1].frame + 1) << "frame " << i;
    ASSERT_EQ(host.presented[i].rowScan, (i + 1) % 16) << "frame " << i;
  }
  // 112 frames of 14.3 ms, the last one's present included.
  EXPECT_LT(host.presentedAt.back() - glideFrom, 113 * FrameTiming::kFrame);

  // 100 steps of 5 ms: half a second of host time, not 100 x 5 ms plus a present per frame.
  host.presented.clear();
  host.limit = host.now + 10 * kSecond;
  const Nanos stepsFrom = host.now;
  Nanos stepsTo = 0;
  Run([&] {
    for (int i = 0; i < 100; ++i) {
      // A row on screen; each step changes a cell.
      Put(i % 80, 10, static_cast<uint8_t>('A' + i % 26), 0x07);
      machine.Delay(5);
    }
    stepsTo = host.now;
    machine.WaitForInput();
  });
  // Every display frame of the half second shows a change.
  EXPECT_NEAR(static_cast<double>(host.presented.size()), 500.0 / 14.27, 1.5);
  EXPECT_NEAR(static_cast<double>(stepsTo - stepsFrom) / 1e6, 500.0, 10.0);
}

TEST_F(PacedClockTest, BlinkAndCursorPhasesWakeTheHostOnlyWhenDue) {
  machine.Con().TextMode(3);
  Crtc(0x0A, 0x20);
  Put(0, 0, 'B', 0x8F);  // blinking
  host.limit = kSecond;
  Run([&] { machine.WaitForInput(); });
  // One second is 70 frames: the first frame and a phase change every 16 frames.
  const auto frames = PresentedFrames();
  ASSERT_GE(frames.size(), 4u);
  for (size_t i = 1; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i] % 16, 0u) << "blink phases change every 16 frames";
    EXPECT_NE(host.presented[i].blinkVisible, host.presented[i - 1].blinkVisible);
  }
  EXPECT_LE(host.wakeUps, 2 * static_cast<int>(frames.size()) + 2);

  // A cursor instead: every 8 frames.
  Put(0, 0, 'B', 0x0F);
  Crtc(0x0A, 14);
  Crtc(0x0B, 15);
  host.presented.clear();
  host.presentedAt.clear();
  host.limit = host.now + kSecond;
  const int wakeUpsBefore = host.wakeUps;
  const int preciseBefore = host.preciseWakeUps;
  Run([&] { machine.WaitForInput(); });
  const auto cursorFrames = PresentedFrames();
  ASSERT_GE(cursorFrames.size(), 8u);
  // After the frame that shows the change, one every 8 frames as the phase turns.
  for (size_t i = 1; i < cursorFrames.size(); ++i) {
    EXPECT_EQ(cursorFrames[i] % 8, 0u);
    if (i > 1) {
      EXPECT_EQ(cursorFrames[i] - cursorFrames[i - 1], 8u);
    }
  }
  // One wake-up per phase, at the display start of the frame that shows it, and none of them
  // precise: nothing but the picture waits for them.
  EXPECT_LE(host.wakeUps - wakeUpsBefore, static_cast<int>(cursorFrames.size()) + 2);
  EXPECT_EQ(host.preciseWakeUps, preciseBefore);
  for (size_t i = 1; i < cursorFrames.size(); ++i) {
    EXPECT_EQ(host.presentedAt[i], FramePacer::DisplayStart(cursorFrames[i]));
  }
}

TEST_F(PacedClockTest, OnlyTheProgramsOwnDeadlineIsWaitedForPrecisely) {
  machine.Con().TextMode(3);
  Crtc(0x0A, 14);  // a blinking cursor: looks at the picture between the program's deadlines
  Crtc(0x0B, 15);
  host.limit = kSecond;
  std::vector<Nanos> woke;
  Run([&] {
    for (int i = 0; i < 4; ++i) {
      machine.Delay(100);
      woke.push_back(host.now);
    }
  });
  ASSERT_EQ(woke.size(), 4u);
  // Each 100 ms delay ends on its deadline after one precise sleep; the cursor's phase changes
  // in between (every 114 ms) are looks that need no precision.
  EXPECT_EQ(host.preciseWakeUps, 4);
  EXPECT_GE(host.wakeUps, 4 + 3);
  for (size_t i = 0; i < woke.size(); ++i) {
    EXPECT_NEAR(static_cast<double>(woke[i]), static_cast<double>(i + 1) * 100e6, 1e6) << i;
  }
}

}  // namespace
