#pragma once
// Turns the page's keyboard and mouse events into the PC's: physical keys (the DOM's
// KeyboardEvent.code) and typed characters (KeyboardEvent.key) through the shared keyboard map,
// mouse motion in mickeys, button state. Knows nothing of the browser beyond those names, so it
// is tested natively.

#include <cstdint>
#include <string_view>

namespace pc {
class Machine;
}

namespace host::web {

struct KeyEvent {
  std::string_view code;  // the physical key: "KeyA", "F10", "Numpad7", "Enter" ...
  std::string_view key;   // what it types or its name: "a", "A", "é", "Enter", "Home" ...
  bool shift = false, ctrl = false, alt = false;
};

class WebInput {
 public:
  // With `mouse` false, mouse events are ignored (the machine has no mouse driver).
  WebInput(pc::Machine& machine, bool mouse) : machine_(machine), mouse_(mouse) {}

  // True when the key went to the machine: the page then keeps it from the browser (F10,
  // Ctrl-S, Esc and the other keys the program reads).
  bool KeyDown(const KeyEvent& event);
  // Motion in page pixels over a picture shown `shownWidth` x `shownHeight` page pixels large:
  // 640 horizontal mickeys span the 80 columns and 400 vertical ones the 25 rows, as in the
  // window. True when the pointer moved by at least one mickey.
  bool Motion(double dx, double dy, double shownWidth, double shownHeight);
  // Buttons as the DOM's MouseEvent.buttons: bit 0 left, 1 right, 2 middle.
  bool Buttons(unsigned domButtons);
  // The page lost the focus: buttons released elsewhere never reach it.
  bool FocusLost();

 private:
  bool Push(uint8_t ascii, uint8_t scan);

  pc::Machine& machine_;
  bool mouse_;
  double restX_ = 0.0, restY_ = 0.0;  // motion not yet worth a whole mickey
  uint8_t buttons_ = 0;
};

}  // namespace host::web
