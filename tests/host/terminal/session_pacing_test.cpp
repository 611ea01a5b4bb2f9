// The terminal session on virtual time: a wait port that passes time exactly (or late by a set
// amount, as a loaded host wakes; or with writing a frame taking time, as a slow terminal or a
// busy host makes it) and hands everything the session sends to an emulated terminal at once. What
// the terminal shows is checked against the display's frames.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/pacing/frame_pacer.h"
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

  TerminalSession* session = nullptr;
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
      errno = EDEADLK;  // nothing would ever wake it: the test's program does not wait for keys
      return -1;
    }
    now += *timeout + timing_.lateness;
    return 0;
  }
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
      if (topRows.empty() || topRows.back().text != top) topRows.push_back({top, session->Now()});
    }
    draining_ = false;
    return any;
  }

 private:
  int terminalFd_;
  HostTiming timing_;
  bool draining_ = false;
};

class GlideTest : public ::testing::TestWithParam<HostTiming> {};

// The sound panel's glide: up 112 scan lines and back, one per frame. Each text row reaches the
// top once, in order, 16 frames (one row of scan lines) after the one before, both ways; with the
// host waking late (beyond the 64 us retrace) or writing a frame taking longer than the retrace
// too; and the whole glide takes its designed time.
TEST_P(GlideTest, EachRowStepShowsOnceInOrderAtOneScanLinePerFrame) {
  Pipes pipes;
  VirtualPort port(pipes.output[0], GetParam());
  TerminalOptions options;
  options.inputFd = pipes.input[0];
  options.outputFd = pipes.output[1];
  options.handleSignals = false;
  options.queryKeyboard = false;
  options.colours = host::terminal::ColourMode::TrueColour;
  options.term = "xterm-256color";
  TerminalSession session(options, &port);
  port.session = &session;
  session.Start();
  auto machine = std::make_unique<pc::Machine>(session);
  session.Attach(*machine);
  machine->Con().TextMode(3);
  for (int row = 0; row < 50; ++row) {
    char label[16];
    std::snprintf(label, sizeof label, "row %02d", row);
    for (int i = 0; label[i]; ++i) {
      machine->Mem().Write8(pc::kColourText + static_cast<pc::Linear>(row * 160 + i * 2),
                            static_cast<uint8_t>(label[i]));
    }
  }
  machine->Con().Delay(50);  // the first picture
  screen::SmoothScrolling scrolling(*machine);
  const pc::Nanos portStart = port.now;
  const size_t before = port.topRows.size();
  scrolling.SmoothScroll(0, 0, 0, 112);
  scrolling.SmoothScroll(0, 112, 0, 0);
  machine->Con().Delay(50);
  const pc::Nanos portTime = port.now - portStart;
  port.Drain();
  session.Finish(false);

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

std::string HostTimingName(const ::testing::TestParamInfo<HostTiming>& info) {
  const HostTiming& t = info.param;
  if (t.lateness == 0 && t.writeCost == 0) return "OnTime";
  std::string name;
  if (t.lateness > 0) name += "Late" + std::to_string(t.lateness / 1000) + "us";
  if (t.writeCost > 0) name += "Writes" + std::to_string(t.writeCost / 1000) + "us";
  return name;
}

INSTANTIATE_TEST_SUITE_P(HostWakeUps, GlideTest,
                         ::testing::Values(HostTiming{}, HostTiming{.lateness = 200'000},
                                           HostTiming{.writeCost = 2'000'000},
                                           HostTiming{.lateness = 200'000, .writeCost = 2'000'000}),
                         HostTimingName);

}  // namespace
