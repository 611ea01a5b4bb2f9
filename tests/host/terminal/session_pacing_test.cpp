// The terminal session as the paced clock's port, on virtual time: a wait port that passes time
// exactly (or late by a set amount, as a loaded host wakes; or with writing a frame taking time,
// as a slow terminal or a busy host makes it) and hands everything the session sends to an
// emulated terminal at once. What the terminal shows is checked against the display's frames;
// how the pacing itself takes up late wake-ups is tested once, in tests/host/pacing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/pacing/frame_pacer.h"
#include "host/pacing/paced_clock.h"
#include "host/terminal/terminal_session.h"
#include "host/terminal/wait_port.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/vga/input_status.h"
#include "screen/scroll.h"
#include "tests/host/terminal/vterm_screen.h"

namespace {

using host::terminal::TerminalOptions;
using host::terminal::TerminalSession;
using terminal_test::VtermScreen;
using Timing = pc::vga::FrameTiming;

// Pipes stand in for the terminal: nothing is typed, and what is sent is read back on every wait.
struct Pipes {
  int input[2] = {-1, -1}, output[2] = {-1, -1};
  Pipes() {
    EXPECT_EQ(pipe(input), 0);
    EXPECT_EQ(pipe(output), 0);
    // Room for any frame: the session writes before the test reads.
    fcntl(output[1], F_SETPIPE_SZ, 1 << 20);
    fcntl(output[0], F_SETFL, O_NONBLOCK);
  }
  ~Pipes() {
    for (int fd : {input[0], input[1], output[0], output[1]}) close(fd);
  }
};

// What the top row of the terminal showed, and when (machine time).
struct TopRow {
  std::string text;
  pc::Nanos at;
};

// How the host passes time: how late each sleep wakes, and how long writing a frame takes.
struct HostTiming {
  pc::Nanos lateness = 0, writeCost = 0;
};

class VirtualPort : public host::terminal::WaitPort {
 public:
  VirtualPort(int terminalFd, HostTiming timing) : terminalFd_(terminalFd), timing_(timing) {}

  host::pacing::PacedClock* clock = nullptr;  // machine time, for the rows' moments
  pc::Nanos limit = pc::kForever;             // port time at which the run is ended
  VtermScreen screen{80, 25};
  std::vector<TopRow> topRows;
  pc::Nanos now = 1'000'000'000;  // port time

  // A frame written since the last look at the clock has taken the write's time.
  pc::Nanos Now() override {
    if (timing_.writeCost > 0 && !draining_ && Drain()) now += timing_.writeCost;
    return now;
  }
  int Poll(pollfd* fds, nfds_t count, std::optional<pc::Nanos> timeout) override {
    Drain();
    const int ready = poll(fds, count, 0);
    if (ready != 0) return ready;
    if (!timeout) {
      ++sleepsUntilInput;
      errno = EDEADLK;  // nothing would ever wake it: nothing is typed
      return -1;
    }
    if (*timeout > 0) sleeps.push_back(clock->Now());
    if (now + *timeout > limit) {
      errno = ETIME;  // the test has seen enough
      return -1;
    }
    now += *timeout + timing_.lateness;
    return 0;
  }
  std::vector<pc::Nanos> sleeps;  // polls with a timeout: when each began (machine time)
  int sleepsUntilInput = 0;       // polls without one
  // Everything the session has sent, into the terminal; whether there was anything.
  bool Drain() {
    draining_ = true;
    char buffer[65536];
    ssize_t n;
    bool any = false;
    while ((n = read(terminalFd_, buffer, sizeof buffer)) > 0) {
      any = true;
      screen.Feed(std::string_view(buffer, static_cast<size_t>(n)));
      const std::string top = screen.RowText(0);
      if (topRows.empty() || topRows.back().text != top) topRows.push_back({top, clock->Now()});
    }
    draining_ = false;
    return any;
  }

 private:
  int terminalFd_;
  HostTiming timing_;
  bool draining_ = false;
};

TerminalOptions PipeOptions(const Pipes& pipes) {
  TerminalOptions options;
  options.inputFd = pipes.input[0];
  options.outputFd = pipes.output[1];
  options.handleSignals = false;
  options.queryKeyboard = false;
  options.colours = host::terminal::ColourMode::TrueColour;
  options.term = "xterm-256color";
  return options;
}

// A session over pipes on the virtual port, its clock driving a machine in text mode 3.
struct VirtualSession {
  explicit VirtualSession(HostTiming timing = {})
      : port(pipes.output[0], timing), session(PipeOptions(pipes), &port), clock(session) {
    port.clock = &clock;
    session.Start();
    machine = std::make_unique<pc::Machine>(clock);
    session.Attach(*machine);
    clock.Attach(*machine);
    machine->Con().TextMode(3);
  }
  ~VirtualSession() { session.Finish(false); }
  // Runs `program` until it returns (false) or the port ends the run (true).
  static bool Ended(const std::function<void()>& program) {
    try {
      program();
    } catch (const pc::Shutdown&) {
      return true;
    }
    return false;
  }

  Pipes pipes;
  VirtualPort port;
  TerminalSession session;
  host::pacing::PacedClock clock;
  std::unique_ptr<pc::Machine> machine;
};

class GlideTest : public ::testing::TestWithParam<HostTiming> {};

// The sound panel's glide: up 112 scan lines and back, one per frame. Each text row reaches the
// top once, in order, 16 frames (one row of scan lines) after the one before, both ways, as the
// terminal rounds a row scan to the row more than half shown; with the host waking late (beyond
// the 64 us retrace) and writing a frame taking longer than the retrace too; and the whole glide
// takes its designed time.
TEST_P(GlideTest, EachRowStepShowsOnceInOrderAtOneScanLinePerFrame) {
  VirtualSession v(GetParam());
  pc::Machine& machine = *v.machine;
  VirtualPort& port = v.port;
  for (int row = 0; row < 50; ++row) {
    char label[16];
    std::snprintf(label, sizeof label, "row %02d", row);
    for (int i = 0; label[i]; ++i) {
      machine.Mem().Write8(pc::kColourText + static_cast<pc::Linear>(row * 160 + i * 2),
                           static_cast<uint8_t>(label[i]));
    }
  }
  machine.Con().Delay(50);  // the first picture
  screen::SmoothScrolling scrolling(machine);
  const pc::Nanos portStart = port.now;
  const size_t before = port.topRows.size();
  scrolling.SmoothScroll(0, 0, 0, 112);
  scrolling.SmoothScroll(0, 112, 0, 0);
  machine.Con().Delay(50);
  const pc::Nanos portTime = port.now - portStart;
  port.Drain();
  v.session.Finish(false);

  ASSERT_GE(before, 1u);
  EXPECT_EQ(port.topRows[before - 1].text, "row 00");
  std::vector<std::string> texts;
  std::vector<uint64_t> frames;
  for (size_t i = before; i < port.topRows.size(); ++i) {
    texts.push_back(port.topRows[i].text);
    frames.push_back(Timing::FrameNumber(port.topRows[i].at));
  }
  std::vector<std::string> wanted;
  for (int row = 1; row <= 7; ++row) wanted.push_back("row 0" + std::to_string(row));
  for (int row = 6; row >= 0; --row) wanted.push_back("row 0" + std::to_string(row));
  // Finish leaves the alternate screen: its last "change" is the normal screen's empty top row.
  ASSERT_GE(texts.size(), wanted.size());
  texts.resize(wanted.size());
  EXPECT_EQ(texts, wanted);
  // A row shows once more than half of it is scrolled in (scan line 9 of 16): steps up at
  // y = 9, 25, ..., 105; down at y = 104, 88, ..., 8, the turn being 112 - 105 + 112 - 104 = 15
  // frames apart.
  for (size_t i = 1; i < frames.size() && i < wanted.size(); ++i) {
    const uint64_t expected = i == 7 ? 15 : 16;
    EXPECT_EQ(frames[i] - frames[i - 1], expected) << "step " << i << " (" << wanted[i] << ")";
  }
  // 224 frames of glide and 100 ms of delays, within 10 % on the host's own time.
  const double designed = 224.0 * Timing::kFrame + 100.0 * pc::kMillisecond;
  EXPECT_LT(static_cast<double>(portTime), designed * 1.1);
}

// The late and slow hosts one at a time are the paced clock's own tests.
INSTANTIATE_TEST_SUITE_P(HostWakeUps, GlideTest,
                         ::testing::Values(HostTiming{},
                                           HostTiming{.lateness = 200'000, .writeCost = 2'000'000}),
                         [](const auto& test) {
                           return test.param.lateness == 0 ? "OnTime" : "Late200usWrites2000us";
                         });

// A program waiting for a key with nothing changing on screen: the picture is sent once, then
// the session sleeps in poll() with no timeout (a polling key loop, as the menu's, included: the
// machine turns repeated empty tests into sleeps).
TEST(VirtualTerminalSession, AnIdleKeyWaitSleepsUntilInputAndSendsNothingMore) {
  VirtualSession v;
  pc::Machine& machine = *v.machine;
  machine.Con().Write("Waiting");
  EXPECT_TRUE(VirtualSession::Ended([&] {
    while (!machine.Con().KeyPressed()) {
    }
  }));
  EXPECT_EQ(v.port.sleepsUntilInput, 1);
  EXPECT_EQ(v.session.FramesSent(), 1u);
  EXPECT_EQ(v.port.screen.RowText(0).substr(0, 7), "Waiting");
  // The cursor blinks on the terminal's own: no sleep with a timeout was needed for it, only for
  // the first frame's retrace and display start.
  EXPECT_LE(v.port.sleeps.size(), 2u);
}

// A blinking cell: one wake-up and one frame per phase flip (every 16 display frames: 4.4 a
// second), none in between.
TEST(VirtualTerminalSession, BlinkingCellsWakeOnlyAtTheBlinkRate) {
  VirtualSession v;
  pc::Machine& machine = *v.machine;
  machine.Con().TextAttr = 0x8E;  // blinking yellow
  machine.Con().Write("Blink");
  const pc::Nanos start = v.clock.Now();
  v.port.limit = v.port.now + 1100 * pc::kMillisecond;
  EXPECT_TRUE(VirtualSession::Ended([&] { machine.Con().ReadKey(); }));
  // The second after the first picture.
  const pc::Nanos from = start + 100 * pc::kMillisecond, to = from + 1000 * pc::kMillisecond;
  auto within = [&](pc::Nanos at) { return at >= from && at < to; };
  std::vector<uint64_t> flips;
  for (const TopRow& row : v.port.topRows) {
    if (within(row.at)) flips.push_back(Timing::FrameNumber(row.at));
  }
  ASSERT_GE(flips.size(), 4u);
  ASSERT_LE(flips.size(), 5u);
  for (size_t i = 1; i < flips.size(); ++i) EXPECT_EQ(flips[i] - flips[i - 1], 16u);
  const auto sleeps = std::count_if(v.port.sleeps.begin(), v.port.sleeps.end(), within);
  EXPECT_GE(sleeps, static_cast<long>(flips.size()) - 1);
  EXPECT_LE(sleeps, static_cast<long>(flips.size()) + 1);
  EXPECT_EQ(v.port.sleepsUntilInput, 0);
}

// A new character every millisecond for half a second: at most one frame per display frame
// (70.086 Hz), plus the first; and a changing picture is shown at that rate.
TEST(VirtualTerminalSession, FramesAreSentAtMostAtTheDisplayRate) {
  VirtualSession v;
  pc::Machine& machine = *v.machine;
  const pc::Nanos start = v.clock.Now();
  const uint64_t framesBefore = v.session.FramesSent();
  for (int i = 0; i < 500; ++i) {
    machine.Mem().Write8(pc::kColourText + static_cast<pc::Linear>((i % 2000) * 2),
                         static_cast<uint8_t>('A' + i % 26));
    machine.Con().Delay(1);
  }
  const pc::Nanos elapsed = v.clock.Now() - start;
  const uint64_t frames = v.session.FramesSent() - framesBefore;
  const uint64_t displayFrames = elapsed / Timing::kFrame;
  EXPECT_NEAR(static_cast<double>(elapsed) / 1e6, 500.0, 10.0);
  EXPECT_LE(frames, displayFrames + 2);
  EXPECT_GE(frames, displayFrames - 2);
}

}  // namespace
