#pragma once
// Machine time on a host whose waits wake late. A program that waits for the vertical retrace
// (64 us long) and is woken a millisecond after it began finds it over and waits for the next
// one: every late wake-up would cost a displayed frame, and a glide would take twice its time.
// So a wait that ends late by a little returns as if on time, and machine time trails the host's
// clock by the lateness taken up so far. The lag is bounded, and dropped whenever a wait ends on
// input, which comes at no set moment.

#include "pc/clock.h"
#include "pc/vga/input_status.h"

namespace host::pacing {

class WakeLag {
 public:
  // Lateness beyond this, in one wait, is not taken up: the host was away (stopped, swapped out)
  // and the frames in between are gone anyway.
  static constexpr pc::Nanos kMaxLateness = pc::vga::FrameTiming::kFrame;
  // Nor is more than this in all, so that machine time stays near the host's during long
  // stretches without input.
  static constexpr pc::Nanos kMaxLag = 500 * pc::kMillisecond;

  // Machine time at host time `host` (both counted from when the machine was switched on).
  pc::Nanos MachineTime(pc::Nanos host) const { return host - lag_; }
  // Host time at machine time `machine`; pc::kForever stays so.
  pc::Nanos HostTime(pc::Nanos machine) const {
    return machine == pc::kForever ? pc::kForever : machine + lag_;
  }

  // A wait for machine time `deadline` has reached machine time `now` without input: the machine
  // time the wait ends at. That is `deadline` itself when `now` is past it by no more than the
  // bounds allow (the lag grows by the difference), and `now` otherwise.
  pc::Nanos TakeUp(pc::Nanos now, pc::Nanos deadline);
  // A wait ended on input: machine time catches up with the host's.
  void CatchUp() { lag_ = 0; }

  pc::Nanos Lag() const { return lag_; }

 private:
  pc::Nanos lag_ = 0;
};

}  // namespace host::pacing
