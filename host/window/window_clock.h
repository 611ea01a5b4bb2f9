#pragma once
// The real clock of the window front end and the web page: the paced clock over a window. Its
// waits are the window's event loop: while the program waits, host events become keys and mouse
// motion for the machine, and frames are presented as the frame pacer asks, each only when it
// looks different from the last.

#include <optional>

#include "host/pacing/paced_clock.h"
#include "pc/clock.h"
#include "pc/picture.h"

namespace host::window {

// What the clock needs from a window: time, event delivery and presentation. The SDL window and
// the web page are ones.
class WindowPort {
 public:
  virtual ~WindowPort() = default;
  // Host time: nanoseconds since the window opened.
  virtual pc::Nanos Now() = 0;
  // As pacing::ClockPort::Wait. Throws pc::Shutdown when the user closes the window.
  virtual bool Wait(pc::Nanos until, bool precise) = 0;
  // Shows a new frame.
  virtual void Present(const pc::Picture& picture) = 0;
};

// The clock's port for a window: presents only frames that look different from the last, and
// wakes for every blink phase (a window draws the characters' and the cursor's).
class WindowFrames : public pacing::ClockPort {
 public:
  explicit WindowFrames(WindowPort& window) : window_(window) {}

  pc::Nanos Now() override { return window_.Now(); }
  bool Wait(pc::Nanos until, bool precise) override { return window_.Wait(until, precise); }
  pacing::FramePacer::Phases Present(const pc::Picture& frame) override;

 private:
  WindowPort& window_;
  std::optional<pc::Picture> shown_;  // the last frame presented
};

// The paced clock over a window. (The port is a base, so that it is made before the clock.)
class WindowClock : private WindowFrames, public pacing::PacedClock {
 public:
  explicit WindowClock(WindowPort& window)
      : WindowFrames(window), PacedClock(static_cast<WindowFrames&>(*this)) {}

  using PacedClock::Attach;
  using PacedClock::Now;
};

}  // namespace host::window
