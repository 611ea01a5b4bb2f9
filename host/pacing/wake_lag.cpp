/*
 * Ends a slightly late wait at its deadline and books the lateness as lag, within both bounds.
 */
#include "host/pacing/wake_lag.h"

namespace host::pacing {

pc::Nanos WakeLag::TakeUp(pc::Nanos now, pc::Nanos deadline) {
  if (now <= deadline) return now;
  const pc::Nanos late = now - deadline;
  if (late > kMaxLateness || lag_ + late > kMaxLag) return now;
  lag_ += late;
  return deadline;
}

}  // namespace host::pacing
