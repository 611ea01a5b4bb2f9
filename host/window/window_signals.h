#pragma once
// Terminating signals (INT, TERM, HUP, QUIT) for the window front end. While an object of this
// class lives they are blocked in every thread started meanwhile and read by a thread of its own,
// which records the first and posts an SDL event to wake the window's wait; the window then ends
// the run with 128 + the signal's number, as the terminal front end does. SDL's own handlers
// (which would turn them into a plain window close, exit code 0) are switched off.

#include <signal.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace host::window {

class WindowSignals {
 public:
  // Call before SDL is initialised and before any other thread starts. Throws std::runtime_error
  // when the signals cannot be watched.
  WindowSignals();
  ~WindowSignals();
  WindowSignals(const WindowSignals&) = delete;
  WindowSignals& operator=(const WindowSignals&) = delete;

  // The first terminating signal that arrived, 0 while none has.
  int Received() const { return received_.load(std::memory_order_acquire); }
  // The SDL event posted when one arrives (registered on first use).
  static uint32_t EventType();

 private:
  void Watch();

  sigset_t previousMask_{};
  int signalFd_ = -1;
  int stopFd_ = -1;  // an eventfd: written once to end the watching thread
  std::atomic<int> received_{0};
  std::thread watcher_;
};

}  // namespace host::window
