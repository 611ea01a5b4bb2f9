#pragma once
// Turns SDL's keyboard, text and mouse events into the PC's: BIOS keystrokes through the shared
// keyboard map, relative mouse motion in mickeys, button state. Also picks out the keys that the
// window keeps for itself (Alt-Enter, the screenshot keys).

#include <SDL.h>

#include <cstdint>

namespace pc {
class Machine;
}

namespace host::window {

class WindowInput {
 public:
  enum class Action {
    None,              // nothing for anyone
    Delivered,         // the machine got input
    ToggleFullscreen,  // Alt-Enter
    Screenshot,        // Print Screen (without Ctrl, which the program reads) or Ctrl-Alt-P
    Close,             // the window or the session is being closed
    Redraw,            // the window needs its frame drawn again
  };

  // With `mouse` false, mouse events are ignored (the machine has no mouse driver).
  WindowInput(pc::Machine& machine, bool mouse) : machine_(machine), mouse_(mouse) {}

  // How many mickeys one window pixel of motion is worth, from the size the picture is shown at:
  // 640 horizontal mickeys span the 80 columns and 400 vertical ones the 25 rows, so the virtual
  // pointer keeps pace with the host's.
  void SetMotionScale(double mickeysPerPixelX, double mickeysPerPixelY);

  Action Handle(const SDL_Event& event);

 private:
  Action KeyDown(const SDL_KeyboardEvent& key);
  Action KeyUp(const SDL_KeyboardEvent& key);
  Action Text(const char* utf8);
  Action Motion(int dx, int dy);
  Action Button(uint8_t sdlButton, bool pressed);
  bool Push(uint8_t ascii, uint8_t scan);
  bool FocusLost();

  pc::Machine& machine_;
  bool mouse_;
  double scaleX_ = 1.0, scaleY_ = 1.0;
  double restX_ = 0.0, restY_ = 0.0;  // motion not yet worth a whole mickey
  uint8_t buttons_ = 0;
  // Text events that follow a key the key event already delivered (Alt or Ctrl held).
  bool textTaken_ = false;
  // Alt + keypad digits: the character code typed so far, as the BIOS collects it.
  bool altNumberActive_ = false;
  int altNumber_ = 0;
};

}  // namespace host::window
