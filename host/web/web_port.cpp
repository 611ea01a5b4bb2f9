#include "host/web/web_port.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "host/web/web_page.h"

namespace host::web {

namespace {

// How early, in milliseconds, a timed wait's timer is aimed before its deadline.
constexpr double kEarlyMs = 1.0;

}  // namespace

WebPort::WebPort(WebScreen& screen, std::function<void()> afterWait,
                 std::function<pc::Picture()> firstPicture)
    : screen_(screen),
      afterWait_(std::move(afterWait)),
      firstPicture_(std::move(firstPicture)),
      startMs_(emscripten_get_now()) {}

pc::Nanos WebPort::Now() {
  const double ms = std::max(0.0, emscripten_get_now() - startMs_);
  return static_cast<pc::Nanos>(ms * 1e6);
}

bool WebPort::Wait(pc::Nanos until, bool precise) {
  const pc::Nanos now = Now();
  if (!input_ && until > now) {
    if (firstPicture_) {
      if (!screen_.Presented()) screen_.Present(firstPicture_());
      firstPicture_ = nullptr;
    }
    // Milliseconds to sleep; negative: until input arrives. The browser's timers fire up to a
    // millisecond or two late, and every late wake-up would stretch the program's animations
    // (the clock takes it up, but host time still passes): so a timer is aimed kEarlyMs before
    // the deadline, and the rest of the wait is zero-length sleeps, each a turn of the browser's
    // event loop, until the clock sees the deadline reached. Only the program's own deadlines
    // need that; a look at the picture may come a little late.
    const double left = static_cast<double>(until - now) / 1e6;
    const double early = precise ? kEarlyMs : 0.0;
    const double ms = until == pc::kForever ? -1.0 : std::max(0.0, std::floor(left - early));
    quorvelin_wait(ms);
  }
  const bool input = input_;
  input_ = false;
  if (afterWait_) afterWait_();
  return input;
}

}  // namespace host::web
