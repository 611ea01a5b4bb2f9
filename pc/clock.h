#pragma once
// Time as the virtual PC sees it. The front end supplies the clock: the real one (host/) or the
// virtual one below, on which every wait returns at once with time advanced exactly.

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace pc {

using Nanos = uint64_t;  // nanoseconds since the machine was switched on
constexpr Nanos kForever = UINT64_MAX;
constexpr Nanos kMillisecond = 1'000'000;

// Thrown out of a wait when the front end ends the run from outside the program: the window was
// closed, a terminating signal arrived, the caller hung up, or a scripted run ran out of input.
// The program's outermost frame catches it, stops the music and restores the machine.
class Shutdown : public std::runtime_error {
 public:
  Shutdown(std::string why, int exitCode)
      : std::runtime_error(std::move(why)), exitCode_(exitCode) {}
  int ExitCode() const { return exitCode_; }

 private:
  int exitCode_;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Nanos Now() = 0;
  // Returns at `deadline` at the latest. With `wakeOnInput` it may return earlier, once the front
  // end has delivered input (keys, mouse) to the machine; spurious early returns are allowed, so
  // callers re-check what they wait for. While waiting, the front end delivers input and presents
  // the picture. May throw Shutdown.
  virtual void WaitUntil(Nanos deadline, bool wakeOnInput) = 0;
};

struct VirtualClockHooks {
  // Called when the machine starts to wait for input with no deadline, and again whenever nothing
  // is scheduled during such a wait; it may schedule more. If nothing is scheduled after that
  // call, the wait throws Shutdown with the clock's `starvedExitCode`.
  std::function<void()> starved{};
};

// Deterministic time for tests and scripted runs: waits advance time instantly. Actions scheduled
// for a moment run when a wait reaches it; they typically push keys or take screen dumps. Its one
// hook is fixed when the clock is made; whoever makes the clock owns it.
class VirtualClock : public Clock {
 public:
  explicit VirtualClock(VirtualClockHooks hooks = {}) : hooks_(std::move(hooks)) {}

  Nanos Now() override { return now_; }
  void WaitUntil(Nanos deadline, bool wakeOnInput) override;

  void Schedule(Nanos at, std::function<void()> action);
  bool HasScheduled() const { return !actions_.empty(); }
  Nanos NextScheduled() const { return actions_.empty() ? kForever : actions_.begin()->first; }

  int starvedExitCode = 3;

 private:
  VirtualClockHooks hooks_;
  Nanos now_ = 0;
  std::multimap<Nanos, std::function<void()>> actions_;
};

}  // namespace pc
