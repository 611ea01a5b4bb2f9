#pragma once
// The real clock of the window front end. Its waits are the window's event loop: while the
// program waits, host events become keys and mouse motion for the machine, and frames are
// presented as the frame pacer asks, each only when it looks different from the last.

#include <optional>

#include "host/pacing/frame_pacer.h"
#include "host/pacing/late_wake.h"
#include "pc/clock.h"
#include "pc/picture.h"

namespace pc {
class Machine;
}

namespace host::window {

// What the clock needs from the host: time, event delivery and presentation. The SDL window is
// one; tests drive the clock with a simulated one.
class WindowPort {
 public:
  virtual ~WindowPort() = default;
  // Host time: nanoseconds since the window opened. Machine time trails it by the clock's lag.
  virtual pc::Nanos Now() = 0;
  // Handles host events until `until` (host time) or until an event arrives, whichever comes
  // first; with `until` in the past it only handles the events already queued. Returns true when
  // it delivered input (keys, mouse) to the machine. Throws pc::Shutdown when the user closes the
  // window. `precise`: the program waits for that moment (a retrace it polls lasts 64 us), so the
  // host wakes as close to it as it can; otherwise (a look at the picture, a blink phase) up to a
  // millisecond late does not matter and one plain sleep is cheaper.
  virtual bool Wait(pc::Nanos until, bool precise) = 0;
  // Shows a new frame.
  virtual void Present(const pc::Picture& picture) = 0;
};

class WindowClock : public pc::Clock {
 public:
  explicit WindowClock(WindowPort& port) : port_(port) {}

  // The machine whose picture is presented; until it is attached, waits only pass time.
  void Attach(pc::Machine& machine) { machine_ = &machine; }

  // Machine time: the port's, less the lag.
  pc::Nanos Now() override { return port_.Now() - lateWake_.Lag(); }
  void WaitUntil(pc::Nanos deadline, bool wakeOnInput) override;

 private:
  // Takes the snapshots the pacer asks for at `now` and presents the frame they make.
  void Look(pc::Nanos now);

  WindowPort& port_;
  pc::Machine* machine_ = nullptr;
  pacing::FramePacer pacer_;
  std::optional<pc::Picture> shown_;  // the last frame presented
  pacing::LateWake lateWake_;         // how far machine time trails port time
};

}  // namespace host::window
