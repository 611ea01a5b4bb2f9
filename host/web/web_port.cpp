#include "host/web/web_port.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "host/web/web_page.h"

namespace host::web {

WebPort::WebPort(WebScreen& screen) : screen_(screen), startMs_(emscripten_get_now()) {}

pc::Nanos WebPort::Now() {
  const double ms = std::max(0.0, emscripten_get_now() - startMs_);
  return static_cast<pc::Nanos>(ms * 1e6);
}

bool WebPort::Wait(pc::Nanos until) {
  const pc::Nanos now = Now();
  if (!input_ && until > now) {
    // Milliseconds to sleep, rounded up so that the wait does not end just before the deadline;
    // negative: until input arrives.
    const double ms =
        until == pc::kForever ? -1.0 : std::ceil(static_cast<double>(until - now) / 1e6);
    quorvelin_wait(ms);
  }
  const bool input = input_;
  input_ = false;
  if (afterWait) afterWait();
  return input;
}

}  // namespace host::web
