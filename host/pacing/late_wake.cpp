/*
 * Books small lateness as lag after a wait and spends it in later sleeps: with a lag of 3 and 10
 * to sleep, Sleep returns now + 3.
 */
#include "host/pacing/late_wake.h"

#include <algorithm>

namespace host::pacing {

pc::Nanos LateWake::Woke(pc::Nanos deadline, pc::Nanos now) {
  if (now <= deadline) return now;
  const pc::Nanos late = now - deadline;
  if (late > kMaxLateness || lag_ + late > kMaxLag) return now;
  lag_ += late;
  return deadline;
}

pc::Nanos LateWake::Sleep(pc::Nanos now, pc::Nanos until) {
  if (until <= now) return now;
  const pc::Nanos paid = std::min(lag_, until - now);
  lag_ -= paid;
  return now + paid;
}

}  // namespace host::pacing
