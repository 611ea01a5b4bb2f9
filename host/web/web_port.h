#pragma once
// The browser's side of the window clock: host time from the page's monotonic clock, waits
// that hand control back to the browser (the page's event loop runs and delivers keys), and
// frames drawn on the page's canvas. The wait is the one point where the program's call stack is
// suspended (Emscripten's Asyncify); nothing else in the program knows it runs in a browser.

#include <functional>

#include "host/web/web_screen.h"
#include "host/window/window_clock.h"

namespace host::web {

class WebPort final : public host::window::WindowPort {
 public:
  // `afterWait` runs after every wait, with the program idle: the page's view of the machine's
  // files. `firstPicture` gives the machine's picture as it is, for the first sleep.
  WebPort(WebScreen& screen, std::function<void()> afterWait,
          std::function<pc::Picture()> firstPicture);

  pc::Nanos Now() override;
  bool Wait(pc::Nanos until, bool precise) override;
  void Present(const pc::Picture& picture) override { screen_.Present(picture); }

  // Input handed to the machine while the program waited: the wait that is running (or the next
  // one) returns true.
  void InputDelivered() { input_ = true; }

 private:
  WebScreen& screen_;
  std::function<void()> afterWait_;
  // Until the first sleep: the page shows the program's first console lines before it hands
  // the browser control, rather than a frame later (when the clock forms its first frame, after
  // the browser's first turn of its event loop, which on a fresh page includes its first paint).
  std::function<pc::Picture()> firstPicture_;
  double startMs_;      // the page's clock (milliseconds) when the machine was switched on
  bool input_ = false;  // input arrived since the last wait returned
};

}  // namespace host::web
