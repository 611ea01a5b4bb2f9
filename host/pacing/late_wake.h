#pragma once
// A host wakes late: the kernel's sleep overshoots, and presenting a frame (a window's upload to
// a slow X server, a terminal's write) takes time inside the program's wait. A program that
// polls for the 64 us retrace would miss it and lose a frame, and one that times its steps with
// short delays would stretch each step. So a wait that ends a little late counts as having ended
// on time: machine time falls behind host time by that lateness (the lag). The lag is paid back
// in later waits that have time to spare, machine time running ahead to where the wait ends
// (never past it, so the program sees every moment it waits for), so that the motion as a whole
// keeps to the host's clock. The lag is bounded, so that machine time stays near real time when
// the host falls behind for good, and cleared where a jump goes unseen (a wait ended by input).

#include "pc/clock.h"
#include "pc/vga/input_status.h"

namespace host::pacing {

// A wait that ends later than this past its deadline is not taken up: the host was away
// (stopped, swapped out) and the frames in between are gone anyway.
constexpr pc::Nanos kMaxLateness = pc::vga::FrameTiming::kFrame;
// The lag is never more than this.
constexpr pc::Nanos kMaxLag = 500 * pc::kMillisecond;

// The lag of one host's machine time behind its own clock. Pure: the host reads its clock.
class LateWake {
 public:
  // Machine time = host time - Lag().
  pc::Nanos Lag() const { return lag_; }
  // A wait for machine time `deadline` woke at machine time `now`. Returns the machine time the
  // wait counts as having woken at: the deadline when the lateness is taken up into the lag,
  // `now` when it was on time or too late to take up.
  pc::Nanos Woke(pc::Nanos deadline, pc::Nanos now);
  // The host is about to sleep from machine time `now` until machine time `until`: pays back as
  // much of the lag as that sleep can spare. Returns the machine time it starts from (`now`
  // plus what was paid back, at most `until`).
  pc::Nanos Sleep(pc::Nanos now, pc::Nanos until);
  // Machine time may jump to the host's: the program was woken by input, at no set moment.
  void Clear() { lag_ = 0; }

 private:
  pc::Nanos lag_ = 0;
};

}  // namespace host::pacing
