#pragma once
// The machine's clock for a front end that runs in real time: the program's waits are the front
// end's event loop. While the program waits, the host's events become keys and mouse motion for
// the machine, and frames are presented as the frame pacer forms them. How late wake-ups are
// taken up is LateWake's; what a wait, a frame and host time are is the port's.

#include "host/pacing/frame_pacer.h"
#include "host/pacing/late_wake.h"
#include "pc/clock.h"
#include "pc/picture.h"

namespace pc {
class Machine;
}

namespace host::pacing {

// What the clock needs of a front end: host time, waiting for events, presenting a frame. The
// window, the terminal and the web page are ports; tests drive the clock with a simulated one.
class ClockPort {
 public:
  virtual ~ClockPort() = default;
  // Host time in nanoseconds. Machine time trails it by the clock's lag.
  virtual pc::Nanos Now() = 0;
  // One of the program's waits begins, the machine idle (before anything else of the wait).
  virtual void Waiting() {}
  // Handles host events until `until` (host time; pc::kForever: no limit) or until input
  // arrives or the host wants a repaint (TakeRepaint), whichever comes first; with `until` in the
  // past it only handles the events already queued. Returns true when it delivered input (keys,
  // mouse) to the machine. May throw pc::Shutdown to end the run (closed, hung up, signalled).
  // `precise`: the program waits for that moment (a retrace it polls lasts 64 us), so the host
  // wakes as close to it as it can; otherwise (a look at the picture, a blink phase) up to a
  // millisecond late does not matter.
  virtual bool Wait(pc::Nanos until, bool precise) = 0;
  // Shows a frame the pacer formed (the host judges whether it differs from the one shown).
  // Returns which blink phases the shown frame depends on.
  virtual FramePacer::Phases Present(const pc::Picture& frame) = 0;
  // Whether the host needs a new frame although the program did not run (resized, resumed,
  // switched screens) since it was last asked.
  virtual bool TakeRepaint() { return false; }
};

class PacedClock : public pc::Clock {
 public:
  explicit PacedClock(ClockPort& port) : port_(port) {}

  // The machine whose picture is presented; until it is attached, waits only pass time.
  void Attach(pc::Machine& machine) { machine_ = &machine; }

  // Machine time: the port's, less the lag.
  pc::Nanos Now() override { return port_.Now() - lateWake_.Lag(); }
  // In order: the port's events already queued; then, each time the host wakes, a look at the
  // picture, and the wait ends on input (when `wakeOnInput`) or at the deadline; otherwise the
  // host sleeps until the deadline or the pacer's next look, whichever comes first.
  void WaitUntil(pc::Nanos deadline, bool wakeOnInput) override;

 private:
  // Takes the snapshots the pacer asks for at `now` and presents the frame they form.
  void Look(pc::Nanos now);

  ClockPort& port_;
  pc::Machine* machine_ = nullptr;
  FramePacer pacer_;
  LateWake lateWake_;  // how far machine time trails port time
};

}  // namespace host::pacing
