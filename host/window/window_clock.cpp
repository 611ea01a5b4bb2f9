#include "host/window/window_clock.h"

#include <algorithm>

#include "host/picture/text_renderer.h"
#include "pc/machine.h"

namespace host::window {

void WindowClock::Look(pc::Nanos now) {
  if (!machine_) return;
  for (;;) {
    const pacing::FramePacer::Look due = pacer_.Due(now);
    if (due == pacing::FramePacer::Look::None) return;
    const pc::Picture picture = machine_->Snapshot();
    if (due == pacing::FramePacer::Look::AtRetrace) {
      pacer_.TookRetrace(now, picture);
      continue;
    }
    pc::Picture frame = pacer_.TookDisplayStart(picture);
    // The window draws every blink phase: the characters' and the cursor's.
    pacer_.Showing(
        {.characterBlink = picture::ShowsBlink(frame), .cursorBlink = frame.cursor.visible});
    if (!shown_ || !picture::SameView(*shown_, frame)) {
      shown_ = std::move(frame);
      port_.Present(*shown_);
    }
  }
}

void WindowClock::WaitUntil(pc::Nanos deadline, bool wakeOnInput) {
  pacer_.ProgramRan();
  // Events already queued first, so that a program polling for keys sees them at once.
  bool input = port_.Wait(0);
  for (;;) {
    const bool woken = input && wakeOnInput;
    if (woken) lag_.CatchUp();  // input comes at no set moment: machine time may catch up here
    const pc::Nanos now = woken ? Now() : lag_.TakeUp(Now(), deadline);
    // The machine is idle here: the state the program left is the state at `now`, even when the
    // deadline has passed (the frame boundary it waited for lies inside this wait).
    Look(now);
    if (woken) return;
    if (now >= deadline) {
      // Drawing the frame is the host's time, not the program's: a wait that ends at a retrace's
      // start must not return after its 64 us are over.
      lag_.TakeUp(Now(), deadline);
      return;
    }
    input = port_.Wait(lag_.HostTime(std::min(deadline, pacer_.NextLook(now)))) || input;
  }
}

}  // namespace host::window
