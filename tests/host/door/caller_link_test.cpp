// The relay between the caller and the front end, in this process: the test is the caller on one
// side and the program on the other. Keys and screen pass through the codec; the program's input
// ends when the carrier drops, the time is up or the caller idles, and its last words still reach
// the caller; a caller who stops reading cannot hold the door open.

#include "host/door/caller_link.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using host::door::CallerLink;
using host::door::EndReason;
using host::door::LinkOptions;

// Reads what arrives on `fd` until `want` bytes came, the end, or `timeout` of silence. `ended`
// tells whether the end was read.
std::string ReadFor(int fd, size_t want, std::chrono::milliseconds timeout, bool* ended = nullptr) {
  std::string got;
  if (ended) *ended = false;
  while (got.size() < want) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) break;
    char buffer[65536];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      if (ended) *ended = true;
      break;
    }
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// True when reading `fd` finds its end within `timeout` (anything before it is skipped).
bool EndsWithin(int fd, std::chrono::milliseconds timeout) {
  bool ended = false;
  ReadFor(fd, SIZE_MAX, timeout, &ended);
  return ended;
}

void Write(int fd, std::string_view s) {
  ASSERT_EQ(write(fd, s.data(), s.size()), static_cast<ssize_t>(s.size()));
}

struct TelnetCaller {
  int caller = -1, door = -1;  // the test's end; the end the door inherits
  TelnetCaller() {
    int pair[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    caller = pair[0];
    door = pair[1];
  }
  ~TelnetCaller() {
    if (caller >= 0) close(caller);
    close(door);
  }
  LinkOptions Options() const {
    LinkOptions o;
    o.callerIn = o.callerOut = door;
    o.telnet = true;
    return o;
  }
  void HangUp() {
    close(caller);
    caller = -1;
  }
};

class CallerLinkTest : public ::testing::Test {
 protected:
  void SetUp() override { signal(SIGPIPE, SIG_IGN); }
};

TEST_F(CallerLinkTest, KeysAndScreenPassThroughTheCodec) {
  TelnetCaller t;
  CallerLink link(t.Options());
  EXPECT_EQ(ReadFor(t.caller, 6, 2s), "\xFF\xFB\x01\xFF\xFB\x03") << "WILL ECHO, WILL SGA first";

  Write(t.caller, std::string("ab\r\0", 4) +
                      "\xFF\xFD\x01"
                      "c");
  EXPECT_EQ(ReadFor(link.ProgramFd(), 4, 2s), "ab\rc");

  Write(link.ProgramFd(), "x\xFFy\r");
  EXPECT_EQ(ReadFor(t.caller, 6, 2s), std::string("x\xFF\xFFy\r\0", 6));
  EXPECT_EQ(link.Finish(), EndReason::ProgramEnded);
}

TEST_F(CallerLinkTest, CarrierLossEndsTheProgramsInput) {
  TelnetCaller t;
  CallerLink link(t.Options());
  Write(t.caller, "abc");
  EXPECT_EQ(ReadFor(link.ProgramFd(), 3, 2s), "abc");
  t.HangUp();
  EXPECT_TRUE(EndsWithin(link.ProgramFd(), 5s));
  EXPECT_EQ(link.Finish(), EndReason::CarrierLost);
  EXPECT_FALSE(link.SendToCaller("nobody reads this"));
}

TEST_F(CallerLinkTest, AClosedOutputPipeIsCarrierLossToo) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  LinkOptions o;
  o.callerIn = in[0];
  o.callerOut = out[1];
  CallerLink link(o);
  close(out[0]);  // nobody reads the caller's screen any more
  Write(link.ProgramFd(), "frame");
  EXPECT_TRUE(EndsWithin(link.ProgramFd(), 5s));
  EXPECT_EQ(link.Finish(), EndReason::CarrierLost);
  close(in[0]);
  close(in[1]);
  close(out[1]);
}

TEST_F(CallerLinkTest, EndOfStandardInputIsCarrierLoss) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  LinkOptions o;
  o.callerIn = in[0];
  o.callerOut = out[1];
  CallerLink link(o);
  Write(in[1], "k\r\n");
  EXPECT_EQ(ReadFor(link.ProgramFd(), 2, 2s), "k\r");
  close(in[1]);
  EXPECT_TRUE(EndsWithin(link.ProgramFd(), 5s));
  EXPECT_EQ(link.Finish(), EndReason::CarrierLost);
  close(in[0]);
  close(out[0]);
  close(out[1]);
}

// Time the test sets. The relay reads it whenever it wakes, so each step sets the time, then
// sends a byte.
class VirtualTime {
 public:
  void Set(std::chrono::nanoseconds t) { nanos_ = t.count(); }
  std::function<std::chrono::steady_clock::time_point()> Clock() {
    return [this] {
      return std::chrono::steady_clock::time_point{} + std::chrono::nanoseconds(nanos_.load());
    };
  }

 private:
  std::atomic<int64_t> nanos_{0};
};

TEST_F(CallerLinkTest, TimeUpEndsInputButTheLastWordsArrive) {
  TelnetCaller t;
  VirtualTime time;
  LinkOptions o = t.Options();
  o.limits.time = 10s;
  o.now = time.Clock();
  CallerLink link(o);
  ReadFor(t.caller, 6, 2s);  // the greeting
  time.Set(9s);
  Write(t.caller, "a");
  EXPECT_EQ(ReadFor(link.ProgramFd(), 1, 2s), "a");
  // A key at the limit is too late: it is not passed on, and the program's input ends.
  time.Set(10s);
  Write(t.caller, "late");
  bool ended = false;
  EXPECT_EQ(ReadFor(link.ProgramFd(), SIZE_MAX, 5s, &ended), "");
  EXPECT_TRUE(ended);
  // The program's closing output still reaches the caller, and the door's message after it.
  Write(link.ProgramFd(), "\x1b[0mbye");
  EXPECT_EQ(link.Finish(), EndReason::TimeUp);
  EXPECT_TRUE(link.SendToCaller("Time is up.\r\n"));
  const std::string last = "\x1b[0mbyeTime is up.\r\n";
  EXPECT_EQ(ReadFor(t.caller, last.size(), 2s), last);
}

TEST_F(CallerLinkTest, NoMinutesLeftEndsAtOnce) {
  TelnetCaller t;
  LinkOptions o = t.Options();
  o.limits.time = 0s;
  CallerLink link(o);
  EXPECT_TRUE(EndsWithin(link.ProgramFd(), 2s));
  EXPECT_EQ(link.Finish(), EndReason::TimeUp);
}

// Keys keep the session alive; telnet chatter (a client's keep-alive NOPs) does not.
TEST_F(CallerLinkTest, IdleCountsOnlyKeys) {
  TelnetCaller t;
  VirtualTime time;
  LinkOptions o = t.Options();
  o.limits.idle = 10s;
  o.now = time.Clock();
  CallerLink link(o);
  ReadFor(t.caller, 6, 2s);  // the greeting
  time.Set(9s);
  Write(t.caller, "a");
  EXPECT_EQ(ReadFor(link.ProgramFd(), 1, 2s), "a");
  time.Set(18s);
  Write(t.caller, "b");
  EXPECT_EQ(ReadFor(link.ProgramFd(), 1, 2s), "b") << "the key at 9 s kept the caller on";
  // A NOP at 27 s, and a request whose answer (WONT 99) shows the relay has read both.
  time.Set(27s);
  Write(t.caller, "\xFF\xF1\xFF\xFD\x63");
  EXPECT_EQ(ReadFor(t.caller, 3, 2s), "\xFF\xFC\x63");
  time.Set(28s);
  Write(t.caller, "\xFF\xF1");
  EXPECT_TRUE(EndsWithin(link.ProgramFd(), 5s)) << "10 s after the last key, NOPs or not";
  EXPECT_EQ(link.Finish(), EndReason::Idle);
}

// On the real clock, with nothing from either side to wake the relay, a limit still ends the
// session when it falls due.
TEST_F(CallerLinkTest, TheRelayWakesForTheDeadline) {
  TelnetCaller t;
  LinkOptions o = t.Options();
  o.limits.idle = 50ms;
  CallerLink link(o);
  EXPECT_TRUE(EndsWithin(link.ProgramFd(), 5s));
  EXPECT_EQ(link.Finish(), EndReason::Idle);
}

// After the end, a caller who reads nothing does not keep the program (or the door) waiting:
// once the grace time is over the rest of the output is dropped.
TEST_F(CallerLinkTest, ACallerWhoStopsReadingCannotHoldTheDoor) {
  TelnetCaller t;
  LinkOptions o = t.Options();
  o.limits.time = 100ms;
  o.grace = 300ms;
  CallerLink link(o);
  EXPECT_TRUE(EndsWithin(link.ProgramFd(), 5s));
  std::thread program([&] {
    const std::string frame(64 * 1024, 'x');
    for (int i = 0; i < 64; ++i) {  // 4 MiB, far more than the sockets hold
      if (send(link.ProgramFd(), frame.data(), frame.size(), MSG_NOSIGNAL) < 0) break;
    }
  });
  program.join();  // returns only because the relay goes on reading
  EXPECT_EQ(link.Finish(), EndReason::TimeUp);
  EXPECT_FALSE(link.SendToCaller("too late"));
}

// A caller who reads nothing: no room for frames while what was sent lies unread, and once they
// have taken nothing for the stall limit the carrier counts as lost. On virtual time; the relay
// looks at least once a second of real time while output waits.
TEST_F(CallerLinkTest, ACallerWhoTakesNothingIsALostCarrier) {
  TelnetCaller t;
  VirtualTime time;
  LinkOptions o = t.Options();
  o.throttle.stallLimit = 30s;
  o.now = time.Clock();
  CallerLink link(o);
  Write(link.ProgramFd(), std::string(3000, 'x'));
  // Until the greeting and the frame lie at the caller's end, unread: sent at 0 s.
  for (int unread = 0; unread < 3006;) {
    pollfd p{t.caller, POLLIN, 0};
    poll(&p, 1, 1000);
    ASSERT_EQ(ioctl(t.caller, FIONREAD, &unread), 0);
    if (unread < 3006) std::this_thread::sleep_for(5ms);  // no event tells of more bytes queued
  }
  time.Set(29s);
  EXPECT_FALSE(EndsWithin(link.ProgramFd(), 1500ms)) << "not before the stall limit";
  EXPECT_FALSE(link.FrameRoom()) << "the greeting and a frame lie unread";
  time.Set(30s);
  EXPECT_TRUE(EndsWithin(link.ProgramFd(), 5s));
  EXPECT_EQ(link.Finish(), EndReason::CarrierLost);
}

// A caller who reads what is sent gives room again, and one who reads slowly is never taken as
// gone.
TEST_F(CallerLinkTest, ACallerWhoReadsGivesRoomForTheNextFrame) {
  TelnetCaller t;
  VirtualTime time;
  LinkOptions o = t.Options();
  o.now = time.Clock();
  CallerLink link(o);
  for (int second = 1; second <= 3; ++second) {
    const std::string frame(3000, static_cast<char>('a' + second));
    Write(link.ProgramFd(), frame);
    time.Set(std::chrono::seconds(20 * second));
    EXPECT_EQ(
        ReadFor(t.caller, (second == 1 ? 6 : 0) + frame.size(), 2s).substr(second == 1 ? 6 : 0),
        frame);
    bool room = false;
    for (int look = 0; look < 200 && !room; ++look) {
      room = link.FrameRoom();
      if (!room) std::this_thread::sleep_for(5ms);  // the relay's queue empties on its thread
    }
    EXPECT_TRUE(room) << second;
  }
  EXPECT_EQ(link.Finish(), EndReason::ProgramEnded);
}

}  // namespace
