#pragma once
// Turns the page's keyboard and mouse events into the PC's: physical keys (the DOM's
// KeyboardEvent.code) and typed characters (KeyboardEvent.key) through the shared keyboard map,
// mouse motion in mickeys, button state. Knows nothing of the browser beyond those names, so it
// is tested natively.

#include <cstdint>
#include <deque>
#include <string_view>

#include "pc/keyboard_map.h"

namespace pc {
class Machine;
}

namespace host::web {

struct KeyEvent {
  std::string_view code;  // the physical key: "KeyA", "F10", "Numpad7", "Enter" ...
  std::string_view key;   // what it types or its name: "a", "A", "é", "Enter", "Home" ...
  bool shift = false, ctrl = false, alt = false;
  bool meta = false;  // Cmd on a Mac, the Windows key: always the browser's or the system's
};

// What the page does with a key press, decided from the event alone (never from the program).
enum class KeyUse {
  Browser,    // left to the browser: reload, zoom, tools, Tab's focus move, paste, modifiers ...
  Key,        // a key the program reads: `bios` goes to the keyboard buffer
  Character,  // a printable ASCII character the layout typed: `bios` types it
  LeftOut,    // a character the answers cannot take (beyond 7Eh): kept from the browser, dropped
};

struct KeyDecision {
  KeyUse use = KeyUse::Browser;
  pc::BiosKey bios;
};

// The page's rule for one keydown: which keys the browser keeps, and what the others type. A
// printable character comes from what the layout produced (`key`), so AltGr (reported as
// Ctrl+Alt), Option on a Mac and dead keys give the visitor's character.
KeyDecision DecideKey(const KeyEvent& event);

// What a pasted, dropped or input-element text types, in order: a line end (CR, LF or CR LF)
// is Enter, other control characters are dropped; `leftOut` counts characters beyond 7Eh.
struct TypedText {
  std::deque<pc::BiosKey> keys;
  int leftOut = 0;
};
TypedText KeysForText(std::string_view utf8);

class WebInput {
 public:
  // With `mouse` false, mouse events are ignored (the machine has no mouse driver).
  WebInput(pc::Machine& machine, bool mouse) : machine_(machine), mouse_(mouse) {}

  // Decides the key (DecideKey) and hands a key or character to the machine, behind any text
  // still queued. The page keeps every use but Browser from the browser.
  KeyUse KeyDown(const KeyEvent& event);
  // Queues text (a paste, a drop, the on-screen keyboard) and returns how many characters were
  // left out. The queue is typed by Feed at the rate the program reads keys, so none is lost to
  // the BIOS's 15-key buffer.
  int Type(std::string_view utf8);
  // Queues one keystroke behind the text (the page's key bar).
  void Queue(pc::BiosKey key) { queued_.push_back(key); }
  // With the program waiting and its keyboard buffer empty: the next queued keystroke into it.
  // True when one went.
  bool Feed();
  bool Queued() const { return !queued_.empty(); }
  // Motion in page pixels over a picture shown `shownWidth` x `shownHeight` page pixels large:
  // 640 horizontal mickeys span the 80 columns and 400 vertical ones the 25 rows, as in the
  // window. True when the pointer moved by at least one mickey.
  bool Motion(double dx, double dy, double shownWidth, double shownHeight);
  // Buttons as the DOM's MouseEvent.buttons: bit 0 left, 1 right, 2 middle.
  bool Buttons(unsigned domButtons);
  // The page lost the focus: buttons released elsewhere never reach it.
  bool FocusLost();

 private:
  pc::Machine& machine_;
  bool mouse_;
  std::deque<pc::BiosKey> queued_;    // typed text waiting for the program to read the keys before
  double restX_ = 0.0, restY_ = 0.0;  // motion not yet worth a whole mickey
  uint8_t buttons_ = 0;
};

}  // namespace host::web
