#include "host/door/caller_link.h"

#include <errno.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace host::door {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kReadChunk = 4096;
// A plain (non-socket) caller stream cannot be written without blocking: after POLLOUT a write of
// this much goes through at once on a pipe or a pseudo-terminal.
constexpr size_t kPlainWriteChunk = 512;
// Keys the program has not taken, beyond which the caller is not read for a while.
constexpr size_t kMaxPending = 256 * 1024;
// While output waits for the caller, the relay looks at least this often whether they took any.
constexpr auto kStallSample = std::chrono::seconds(1);

bool IsSocket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool Transient(int err) { return err == EINTR || err == EAGAIN || err == EWOULDBLOCK; }

// Turns the wake time into poll's argument: -1 waits without limit, 0 returns at once. Rounding up
// matters: 0.4 ms left gives 1, where rounding down would give 0 and spin until the deadline. A
// wait of 90 s is cut to 60,000 ms, after which the loop simply polls again.
int PollTimeout(Clock::time_point wake, Clock::time_point now) {
  if (wake == Clock::time_point::max()) return -1;
  if (wake <= now) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
  return static_cast<int>(std::min<int64_t>(ms, 60'000));
}

}  // namespace

CallerLink::CallerLink(const LinkOptions& options)
    : options_(options),
      codec_(options.telnet),
      start_(options.now()),
      throttle_(options.throttle) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot make the door's socket pair");
  }
  program_ = pair[0];
  relay_ = pair[1];
  inSocket_ = IsSocket(options_.callerIn);
  outSocket_ = IsSocket(options_.callerOut);
  struct stat st {};
  if (outSocket_) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const bool tcp =
        getsockname(options_.callerOut, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
        (address.ss_family == AF_INET || address.ss_family == AF_INET6);
    outQueue_ = tcp ? Queue::TcpSocket : Queue::Socket;
  } else if (isatty(options_.callerOut)) {
    outQueue_ = Queue::Terminal;
  } else if (fstat(options_.callerOut, &st) == 0 && S_ISFIFO(st.st_mode)) {
    outQueue_ = Queue::Pipe;
  }
  try {
    thread_ = std::thread([this] { Relay(); });
  } catch (...) {
    close(program_);
    close(relay_);
    throw;
  }
}

CallerLink::~CallerLink() { Finish(); }

EndReason CallerLink::Finish() {
  if (finished_) return reason_;
  finished_ = true;
  // The relay reads the end of the program's output and stops.
  shutdown(program_, SHUT_WR);
  // The join comes before the closes so that the relay never polls a descriptor number already
  // closed, and so that reason_ has its final value.
  if (thread_.joinable()) thread_.join();
  close(program_);
  close(relay_);
  return reason_;
}

// On a plain stream this read can block, so call it only after poll has reported input, a hang-up
// or an error.
long CallerLink::ReadCaller(char* buffer, size_t size) {
  if (inSocket_) return recv(options_.callerIn, buffer, size, MSG_DONTWAIT);
  return read(options_.callerIn, buffer, size);
}

// May write less than `size`, at most 512 bytes on a plain stream, so the caller must drop only
// the count returned. A plain write has no MSG_NOSIGNAL; RunDoor ignores SIGPIPE for that case.
long CallerLink::WriteCaller(const char* data, size_t size) {
  long n = 0;
  if (outSocket_) {
    n = send(options_.callerOut, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
  } else {
    n = write(options_.callerOut, data, std::min(size, kPlainWriteChunk));
  }
  if (n > 0) bytesToCaller_ += static_cast<uint64_t>(n);
  return n;
}

uint64_t CallerLink::SystemQueue() const {
  int bytes = 0;
  unsigned long request = 0;  // ioctl(2) takes the request as an unsigned long
  switch (outQueue_) {
    case Queue::None:
      return 0;
    case Queue::Socket:
      request = SIOCOUTQ;  // bytes the peer has not read
      break;
    case Queue::TcpSocket:
      request = SIOCOUTQNSD;  // not yet sent: what is in flight the window already took
      break;
    case Queue::Terminal:
      request = TIOCOUTQ;
      break;
    case Queue::Pipe:
      request = FIONREAD;  // on a pipe's write end too: the bytes in the pipe
      break;
  }
  if (ioctl(options_.callerOut, request, &bytes) != 0 || bytes < 0) return 0;
  return static_cast<uint64_t>(bytes);
}

void CallerLink::Measure(SessionTime now, uint64_t relayQueued) {
  throttle_.Unsent(now, relayQueued + SystemQueue());
}

bool CallerLink::FrameRoom() {
  // The program's last frame not yet picked up by the relay: not taken, surely.
  int inFlight = 0;
  if (ioctl(relay_, FIONREAD, &inFlight) == 0 && inFlight > 0) return false;
  const SessionTime now = Since();
  std::lock_guard lock(throttleMutex_);
  Measure(now, relayQueued_.load(std::memory_order_relaxed));
  return throttle_.Room(now);
}

struct CallerLink::RelayState {
  RelayState(const SessionLimits& sessionLimits, std::string greeting)
      : limits(sessionLimits), toCaller(std::move(greeting)) {}

  LimitWatch limits;
  TimePoint giveUp = TimePoint::max();  // after the end: when the last output is dropped
  std::string toCaller, toProgram, keys;
  bool ended = false;        // ended from outside: the program's input is closed
  bool programDone = false;  // the program's output has ended
  char buffer[kReadChunk];
};

struct CallerLink::PollSet {
  pollfd fds[3];
  nfds_t count = 0;
  int callerIn = -1, callerOut = -1, program = -1;  // slots in fds, -1 when not watched
};

void CallerLink::EndSession(RelayState& state, EndReason why) {
  if (state.ended) return;
  state.ended = true;
  reason_ = why;
  state.toProgram.clear();
  shutdown(relay_, SHUT_WR);  // the front end reads the end of its input and stops the program
  state.giveUp = options_.now() + options_.grace;
}

void CallerLink::CarrierLost(RelayState& state) {
  EndSession(state, EndReason::CarrierLost);
  callerGone_ = true;
  state.toCaller.clear();
}

void CallerLink::QueuedForCaller(RelayState& state, size_t before) {
  std::lock_guard lock(throttleMutex_);
  throttle_.Queued(options_.now() - start_, state.toCaller.size() - before);
  relayQueued_.store(state.toCaller.size(), std::memory_order_relaxed);
}

CallerLink::Turn CallerLink::Schedule(RelayState& state, TimePoint now, TimePoint& wake) {
  if (!state.ended) {
    if (const auto why = state.limits.Check(now - start_)) {
      EndSession(state, *why);
    } else if (state.limits.Deadline() != SessionTime::max()) {
      wake = start_ + state.limits.Deadline();
    }
  }
  if (!callerGone_) {
    // A caller who has taken nothing for the stall limit, or has too much waiting, is gone.
    bool lost = false;
    SessionTime stall = SessionTime::max();
    {
      std::lock_guard lock(throttleMutex_);
      relayQueued_.store(state.toCaller.size(), std::memory_order_relaxed);
      Measure(now - start_, state.toCaller.size());
      lost = throttle_.Lost(now - start_);
      stall = throttle_.StallDeadline();
    }
    if (lost) {
      CarrierLost(state);
      return Turn::Again;
    }
    if (stall != SessionTime::max()) wake = std::min({wake, start_ + stall, now + kStallSample});
  }
  if (state.ended) {
    if (now >= state.giveUp) {
      // The caller does not take the program's last output: it is dropped.
      callerGone_ = true;
      state.toCaller.clear();
      state.giveUp = TimePoint::max();
      if (state.programDone) return Turn::Done;
    }
    wake = std::min(wake, state.giveUp);
  }
  return Turn::Poll;
}

CallerLink::PollSet CallerLink::Watch(const RelayState& state) const {
  PollSet set;
  if (!callerGone_) {
    short inEvents = !state.ended && state.toProgram.size() < kMaxPending ? POLLIN : 0;
    short outEvents = state.toCaller.empty() ? 0 : POLLOUT;
    if (options_.callerIn == options_.callerOut) {
      set.fds[set.count] = {options_.callerIn, static_cast<short>(inEvents | outEvents), 0};
      set.callerIn = set.callerOut = static_cast<int>(set.count++);
    } else {
      if (inEvents) {
        set.fds[set.count] = {options_.callerIn, inEvents, 0};
        set.callerIn = static_cast<int>(set.count++);
      }
      if (outEvents) {
        set.fds[set.count] = {options_.callerOut, outEvents, 0};
        set.callerOut = static_cast<int>(set.count++);
      }
    }
  }
  short events = 0;
  if (!state.programDone) events |= POLLIN;  // never held up: the throttle bounds what it sends
  if (!state.toProgram.empty()) events |= POLLOUT;
  set.fds[set.count] = {relay_, events, 0};
  set.program = static_cast<int>(set.count++);
  return set;
}

bool CallerLink::FromCaller(RelayState& state) {
  const long n = ReadCaller(state.buffer, sizeof state.buffer);
  if (n == 0 || (n < 0 && !Transient(errno))) {
    CarrierLost(state);  // end of input, reset, or a hung-up terminal (EIO)
    return false;
  }
  if (n < 0) return true;
  state.keys.clear();
  std::string replies;
  codec_.Receive(std::string_view(state.buffer, static_cast<size_t>(n)), state.keys, replies);
  const size_t before = state.toCaller.size();
  state.toCaller += replies;
  QueuedForCaller(state, before);
  if (!state.keys.empty() && !state.ended) {
    // Keys that come once a limit is reached are not the program's any more.
    if (state.limits.Key(options_.now() - start_)) {
      state.toProgram += state.keys;
    } else {
      EndSession(state, *state.limits.Ended());
    }
  }
  return true;
}

bool CallerLink::ToCaller(RelayState& state, short revents) {
  if (revents & POLLOUT) {
    const long n = WriteCaller(state.toCaller.data(), state.toCaller.size());
    if (n > 0) {
      state.toCaller.erase(0, static_cast<size_t>(n));
    } else if (n < 0 && !Transient(errno)) {
      CarrierLost(state);  // EPIPE, ECONNRESET
      return false;
    }
  } else if (revents & (POLLERR | POLLHUP | POLLNVAL)) {
    CarrierLost(state);
    return false;
  }
  return true;
}

void CallerLink::WithProgram(RelayState& state, short revents) {
  if (revents & (POLLIN | POLLHUP | POLLERR)) {
    const long n = recv(relay_, state.buffer, sizeof state.buffer, MSG_DONTWAIT);
    if (n > 0) {
      if (!callerGone_) {
        const size_t before = state.toCaller.size();
        codec_.Send(std::string_view(state.buffer, static_cast<size_t>(n)), state.toCaller);
        QueuedForCaller(state, before);
      }
    } else if (n == 0 || !Transient(errno)) {
      state.programDone = true;
    }
  }
  if ((revents & POLLOUT) && !state.toProgram.empty()) {
    const long n =
        send(relay_, state.toProgram.data(), state.toProgram.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      state.toProgram.erase(0, static_cast<size_t>(n));
    } else if (n < 0 && !Transient(errno)) {
      state.toProgram.clear();  // the program no longer reads
    }
  }
}

void CallerLink::Relay() {
  RelayState state(options_.limits, codec_.Greeting());
  QueuedForCaller(state, 0);  // the greeting
  for (;;) {
    if (state.programDone && (state.toCaller.empty() || callerGone_)) break;
    const TimePoint now = options_.now();
    TimePoint wake = TimePoint::max();
    const Turn turn = Schedule(state, now, wake);
    if (turn == Turn::Done) break;
    if (turn == Turn::Again) continue;

    PollSet set = Watch(state);
    const int ready = poll(set.fds, set.count, PollTimeout(wake, now));
    if (ready < 0) {
      if (errno != EINTR) CarrierLost(state);
      continue;
    }
    if (ready == 0) continue;
    if (set.callerIn >= 0) {
      const pollfd& in = set.fds[set.callerIn];
      if ((in.revents & in.events & POLLIN || in.revents & (POLLHUP | POLLERR | POLLNVAL)) &&
          !FromCaller(state)) {
        continue;
      }
    }
    if (set.callerOut >= 0 && !callerGone_ && !state.toCaller.empty() &&
        !ToCaller(state, set.fds[set.callerOut].revents)) {
      continue;
    }
    WithProgram(state, set.fds[set.program].revents);
  }
}

bool CallerLink::SendToCaller(std::string_view text) {
  if (!finished_ || callerGone_) return false;
  std::string wire;
  codec_.Send(text, wire);
  // One deadline covers the whole text, not each write, so a caller who reads slowly cannot
  // stretch it.
  const Clock::time_point giveUp = options_.now() + options_.grace;
  while (!wire.empty()) {
    const Clock::time_point now = options_.now();
    if (now >= giveUp) return false;
    pollfd p{options_.callerOut, POLLOUT, 0};
    const int ready = poll(&p, 1, PollTimeout(giveUp, now));
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    if (!(p.revents & POLLOUT)) return false;
    const long n = WriteCaller(wire.data(), wire.size());
    if (n > 0) {
      wire.erase(0, static_cast<size_t>(n));
    } else if (n < 0 && !Transient(errno)) {
      return false;
    }
  }
  return true;
}

}  // namespace host::door
