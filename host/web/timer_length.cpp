#include "host/web/timer_length.h"

#include <algorithm>
#include <cmath>

namespace host::web {

double TimerLength(pc::Nanos now, pc::Nanos until) {
  if (until == pc::kForever) return -1.0;
  // Rounded up, so that the timer fires at the deadline or after it and the wait is one timer:
  // a timer aimed short of it would be followed by zero-length ones, each a turn of the event
  // loop and a resumed stack, until the deadline came. A timer that fires late costs the program
  // nothing: the clock counts the wait as on time and pays the lateness back in later waits
  // (host/pacing/late_wake.h), so an animation keeps its length in host time too. So the program's
  // own deadlines are timed as the looks at the picture are.
  const double left = static_cast<double>(until - now) / 1e6;
  return std::max(1.0, std::ceil(left));
}

}  // namespace host::web
