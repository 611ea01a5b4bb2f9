/*
 * Runs scheduled actions in time order, jumping simulated time forward to the next action or the
 * wait's deadline, whichever comes first.
 */
#include "pc/clock.h"

#include <algorithm>

namespace pc {

void VirtualClock::Schedule(Nanos at, std::function<void()> action) {
  actions_.emplace(at, std::move(action));
}

void VirtualClock::WaitUntil(Nanos deadline, bool wakeOnInput) {
  if (deadline == kForever && hooks_.starved) hooks_.starved();
  for (;;) {
    if (!actions_.empty() && actions_.begin()->first <= deadline) {
      // Taken out of the map before it runs, so the action can call Schedule without disturbing
      // its own entry.
      auto node = actions_.extract(actions_.begin());
      now_ = std::max(now_, node.key());
      node.mapped()();
      if (wakeOnInput) return;
      continue;
    }
    if (deadline != kForever) {
      now_ = std::max(now_, deadline);
      return;
    }
    if (hooks_.starved) hooks_.starved();
    if (actions_.empty()) throw Shutdown("waiting for input that never comes", starvedExitCode);
  }
}

}  // namespace pc
