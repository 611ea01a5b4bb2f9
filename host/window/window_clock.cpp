#include "host/window/window_clock.h"

#include <algorithm>

#include "pc/machine.h"

namespace host::window {

void WindowClock::Look(pc::Nanos now) {
  if (!machine_) return;
  for (;;) {
    const FramePacer::Look due = pacer_.Due(now);
    if (due == FramePacer::Look::None) return;
    const pc::Picture picture = machine_->Snapshot();
    if (due == FramePacer::Look::AtRetrace) {
      pacer_.TookRetrace(now, picture);
    } else if (auto frame = pacer_.TookDisplayStart(picture)) {
      port_.Present(*frame);
    }
  }
}

void WindowClock::WaitUntil(pc::Nanos deadline, bool wakeOnInput) {
  pacer_.ProgramRan();
  // Events already queued first, so that a program polling for keys sees them at once.
  bool input = port_.Wait(0);
  for (;;) {
    const pc::Nanos now = port_.Now();
    // The machine is idle here: the state the program left is the state at `now`, even when the
    // deadline has passed (the frame boundary it waited for lies inside this wait).
    Look(now);
    if ((input && wakeOnInput) || now >= deadline) return;
    input = port_.Wait(std::min(deadline, pacer_.NextLook(now))) || input;
  }
}

}  // namespace host::window
