/*
 * Keeps the machine's time and sleeps in a page: a wait hands control to the browser at most once,
 * so input can end it before `until`.
 */
#include "host/web/web_port.h"

#include <emscripten.h>

#include <algorithm>
#include <utility>

#include "host/web/timer_length.h"
#include "host/web/web_page.h"

namespace host::web {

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

bool WebPort::Wait(pc::Nanos until, bool /*precise*/) {
  const pc::Nanos now = Now();
  if (!input_ && until > now) {
    if (firstPicture_) {
      if (!screen_.Presented()) screen_.Present(firstPicture_());
      firstPicture_ = nullptr;
    }
    const double ms = TimerLength(now, until);
    quorvelin_wait(ms);
  }
  // Taken and cleared before the callback runs, so input is reported once and any that arrives
  // during the callback counts for the next wait.
  const bool input = input_;
  input_ = false;
  if (afterWait_) afterWait_();
  return input;
}

}  // namespace host::web
