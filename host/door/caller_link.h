#pragma once
// Between the caller's connection and the terminal front end: a relay thread that passes the
// caller's keys to the program and the program's screen to the caller through the codec (telnet
// or a plain stream), and ends the session from outside when the caller's carrier is lost (end of
// input, a closed socket, EPIPE, a caller who takes nothing for the stall limit), when their time
// on the board runs out, or when they have typed nothing for too long.
//
// Writing to the caller never holds the program up: the relay always reads what the program
// writes, and the front end asks FrameRoom() before it forms a frame, so that frames go out only
// as fast as the caller's link (and the line's speed) takes them.
//
// The front end sees an ordinary terminal on ProgramFd(), one end of a socket pair. Ending the
// session means ending that terminal's input: the front end then stops the program as it does
// after a hang-up (pc::Shutdown: no application file, no temporary file), while its last output
// still reaches the caller whole.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "host/door/link_throttle.h"
#include "host/door/session_limits.h"
#include "host/door/telnet.h"

namespace host::door {

struct LinkOptions {
  int callerIn = 0;   // read from the caller
  int callerOut = 1;  // write to the caller (the same socket as callerIn on telnet)
  bool telnet = false;
  // The session starts when the link is made.
  SessionLimits limits;
  // The line's speed, the room a frame needs and when a caller who takes nothing is gone.
  ThrottleOptions throttle;
  // After the session was ended from outside, how long the program's last output may take to
  // reach a caller who does not read it, before it is dropped.
  std::chrono::steady_clock::duration grace = std::chrono::seconds(5);
  // The time the limits and the grace time are measured on. The relay only reads it when it wakes
  // (a byte from either side, or the deadline it computed from this clock), so a test that sets
  // the time sends a byte after it.
  std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
};

class CallerLink {
 public:
  // Makes the socket pair and starts relaying; the telnet greeting goes out first. Throws
  // std::system_error when the socket pair or the thread cannot be made.
  explicit CallerLink(const LinkOptions& options);
  CallerLink(const CallerLink&) = delete;
  CallerLink& operator=(const CallerLink&) = delete;
  ~CallerLink();  // Finish, if not done

  // The terminal the front end runs on (input and output).
  int ProgramFd() const { return program_; }

  // The program has written its last byte: the rest is passed on, the relay ends, and the reason
  // the session ended is returned.
  EndReason Finish();

  // After Finish: writes `text` to the caller through the codec, giving up after the grace time.
  // False when it could not all be written.
  bool SendToCaller(std::string_view text);

  // Whether the caller's link has room for another frame now (any thread).
  bool FrameRoom();

  // Bytes written to the caller so far (the codec's output, telnet commands included).
  uint64_t BytesToCaller() const { return bytesToCaller_.load(std::memory_order_relaxed); }

 private:
  using TimePoint = std::chrono::steady_clock::time_point;
  struct RelayState;  // the relay thread's buffers and flags
  enum class Turn : uint8_t { Poll, Again, Done };
  struct PollSet;

  // The relay thread: passes keys from the caller to the program and its output back, through
  // the codec and the throttle, until the program's output has ended and reached the caller.
  void Relay();
  // This turn's checks before waiting: the session's limits, a stalled caller, the grace time
  // after the end; lowers `wake` to the next moment one falls due.
  Turn Schedule(RelayState& state, TimePoint now, TimePoint& wake);
  PollSet Watch(const RelayState& state) const;
  // Ends the session from outside (a limit, the lost carrier): the program's input is closed.
  void EndSession(RelayState& state, EndReason why);
  void CarrierLost(RelayState& state);
  // Bytes for the caller enter the relay's buffer through here, so that the throttle knows.
  void QueuedForCaller(RelayState& state, size_t before);
  // Each false when the caller turned out to be gone.
  bool FromCaller(RelayState& state);
  bool ToCaller(RelayState& state, short revents);
  void WithProgram(RelayState& state, short revents);
  long ReadCaller(char* buffer, size_t size);
  long WriteCaller(const char* data, size_t size);
  // What the system holds of the caller's output, not yet taken by the caller.
  uint64_t SystemQueue() const;
  // Tells the throttle what is unsent now (under mutex_); `relayQueued` is the relay's buffer.
  void Measure(SessionTime now, uint64_t relayQueued);
  SessionTime Since() const { return options_.now() - start_; }

  LinkOptions options_;
  CallerCodec codec_;
  bool inSocket_ = false, outSocket_ = false;  // socket calls (no SIGPIPE, never blocking)
  enum class Queue : uint8_t { None, Socket, TcpSocket, Terminal, Pipe };
  Queue outQueue_ = Queue::None;  // how the system's send queue of callerOut is asked for
  std::chrono::steady_clock::time_point start_;
  std::mutex throttleMutex_;
  LinkThrottle throttle_;                 // under throttleMutex_
  std::atomic<uint64_t> relayQueued_{0};  // the relay's buffer for the caller
  bool callerGone_ = false;
  int program_ = -1;  // the front end's end of the pair
  int relay_ = -1;    // the relay's end
  std::thread thread_;
  bool finished_ = false;
  EndReason reason_ = EndReason::ProgramEnded;
  std::atomic<uint64_t> bytesToCaller_{0};
};

}  // namespace host::door
