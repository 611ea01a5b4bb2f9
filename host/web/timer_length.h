#pragma once
// How long the page's timer is set for one of the program's waits. Each timer that fires resumes
// the program's suspended stack (Asyncify), which costs far more than the wait's own work, so a
// wait is one timer where it can be.

#include "pc/clock.h"

namespace host::web {

// Milliseconds (the browser's timers take whole ones) for a wait from host time `now` until
// `until` (pc::kForever: -1, no timer, the wait ends on input). Only for until > now. The same for
// the program's own deadlines as for the looks at the picture (see timer_length.cpp).
double TimerLength(pc::Nanos now, pc::Nanos until);

}  // namespace host::web
