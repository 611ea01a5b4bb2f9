// The terminal input parser on arbitrary byte streams arriving at arbitrary times, and the
// virtual mouse driver behind it fed the way the terminal session feeds it (relative motion
// between two reports, in cells).
//
// Input: byte 0 bit 0 picks the charset (UTF-8 or raw CP437); then records of
//   [delay][length][length bytes]
// where delay bits 0-6 are the milliseconds that pass before the record arrives and bit 7 asks
// for the pending deadline to be honoured first (as the session's poll timeout does).
//
// Besides the sanitizers, three properties must hold:
// - chunking does not matter: the same bytes fed one at a time at the same instant give the same
//   events as fed in one piece;
// - nothing stays pending past its own deadline;
// - output is bounded: never more events than bytes fed.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "host/terminal/input_parser.h"
#include "pc/mouse.h"

namespace {

using host::terminal::InputEvent;
using host::terminal::InputParser;

bool Same(const InputEvent& a, const InputEvent& b) {
  return a.kind == b.kind && a.key == b.key && a.value == b.value &&
         a.mouse.column == b.mouse.column && a.mouse.row == b.mouse.row &&
         a.mouse.buttons == b.mouse.buttons && a.mouse.wheel == b.mouse.wheel;
}

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const auto charset =
      (data[0] & 1) ? host::terminal::Charset::Cp437 : host::terminal::Charset::Utf8;
  InputParser whole(charset), bytewise(charset);
  std::vector<InputEvent> a, b;
  pc::MouseDriver mouse;
  bool havePosition = false;
  int column = 0, row = 0;
  size_t fed = 0, used = 0;

  pc::Nanos now = 0;
  size_t i = 1;
  while (i + 2 <= size) {
    const uint8_t delay = data[i];
    const size_t length = std::min<size_t>(data[i + 1], size - i - 2);
    const std::string_view bytes(reinterpret_cast<const char*>(data + i + 2), length);
    i += 2 + length;

    now += (delay & 0x7F) * pc::kMillisecond;
    if ((delay & 0x80) && whole.Deadline() != pc::kForever) {
      const pc::Nanos deadline = whole.Deadline();
      Check(deadline == bytewise.Deadline());
      now = std::max(now, deadline);
      whole.Expire(now, a);
      bytewise.Expire(now, b);
    }
    whole.Feed(bytes, now, a);
    bytewise.Expire(now, b);  // what Feed does first, even when no byte comes
    for (char c : bytes) bytewise.Feed(std::string_view(&c, 1), now, b);
    fed += bytes.size();

    Check(a.size() == b.size());
    for (size_t k = 0; k < a.size(); ++k) Check(Same(a[k], b[k]));
    Check(a.size() <= fed);

    // Whatever is pending resolves at its deadline.
    if (whole.Deadline() != pc::kForever) {
      InputParser copy = whole;
      std::vector<InputEvent> late;
      copy.Expire(copy.Deadline(), late);
      Check(copy.Deadline() == pc::kForever);
      Check(late.size() <= 1);
    }

    // Mouse reports become relative motion of the virtual mouse, as in the terminal session.
    for (; used < a.size(); ++used) {
      const InputEvent& e = a[used];
      if (e.kind != InputEvent::Kind::Mouse || e.mouse.wheel != 0) continue;
      if (havePosition) mouse.MoveCells(e.mouse.column - column, e.mouse.row - row);
      havePosition = true;
      column = e.mouse.column;
      row = e.mouse.row;
      mouse.SetButtons(e.mouse.buttons);
      Check(mouse.X() >= 0 && mouse.X() < 640 && mouse.Y() >= 0 && mouse.Y() < 200);
    }
  }
  return 0;
}
