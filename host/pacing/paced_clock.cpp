#include "host/pacing/paced_clock.h"

#include <algorithm>

#include "pc/machine.h"

namespace host::pacing {

void PacedClock::Look(pc::Nanos now) {
  if (port_.TakeRepaint()) pacer_.Repaint();
  if (!machine_) return;
  pacer_.LookAt(
      now, [this] { return machine_->Snapshot(); },
      [this](const pc::Picture& frame) { pacer_.Showing(port_.Present(frame)); });
}

void PacedClock::WaitUntil(pc::Nanos deadline, bool wakeOnInput) {
  port_.Waiting();
  pacer_.ProgramRan();
  // Events already queued first, so that a program polling for keys sees them at once.
  bool input = port_.Wait(0, false);
  for (;;) {
    // A late wake-up (the sleep overshot, or presenting a frame took the time) counts as on
    // time, so that the program neither misses the retrace it polls for nor stretches its steps.
    const pc::Nanos now = lateWake_.Woke(deadline, Now());
    // The machine is idle here: the state the program left is the state at `now`, even when the
    // deadline has passed (the frame boundary it waited for lies inside this wait).
    Look(now);
    if (input && wakeOnInput) {
      lateWake_.Clear();
      return;
    }
    if (now >= deadline) {
      // Presenting the frame is the host's time, not the program's: a wait that ends at a
      // retrace's start must not return after its 64 us are over, or the program waits a frame
      // more.
      lateWake_.Woke(deadline, Now());
      return;
    }
    const pc::Nanos wake = std::min(deadline, pacer_.NextLook(now));
    lateWake_.Sleep(Now(), wake);  // presenting may have taken a while
    // Only the program's own deadline needs precision: the machine is idle until then, so a
    // look taken a little late sees the same state.
    input =
        port_.Wait(wake == pc::kForever ? wake : wake + lateWake_.Lag(), wake == deadline) || input;
  }
}

}  // namespace host::pacing
