#pragma once
// Scripted input for headless runs. A script is plain text typed as it stands, plus names in angle
// brackets:
//   <Enter> <Esc> <Tab> <Backspace> <Space> <F1>..<F12> <Up> <Down> <Left> <Right> <Home> <End>
//   <PgUp> <PgDn> <Ins> <Del>, with modifiers: <Ctrl-S> <Alt-D> <Shift-F1> <Ctrl-Left> <Alt-1>
//   <Pause 500>        let 500 ms pass before the next item
//   <Mouse 3 -1>       move the mouse 3 text columns right and 1 row up
//   <MouseDown left>   press a button (left, right, middle); <MouseUp left> releases it
//   <Dump>             print the screen once the program waits for input; <Dump attr> adds the
//                      attribute grid
//   <Lt>               a literal '<'
// Line breaks are ignored (use <Enter>); a line starting with '#' is a comment. Text is UTF-8;
// characters beyond ASCII are dropped as every host drops them, and one with no CP437 form is an
// error.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/keyboard_map.h"

namespace host::headless {

struct ScriptItem {
  enum class Kind { Key, Pause, MouseMove, MouseButton, Dump };
  Kind kind = Kind::Key;
  pc::BiosKey key;            // Key
  uint32_t milliseconds = 0;  // Pause
  int columns = 0, rows = 0;  // MouseMove
  uint8_t button = 0;         // MouseButton: bit 0 left, 1 right, 2 middle
  bool pressed = false;       // MouseButton
  bool attributes = false;    // Dump
};

struct ScriptParse {
  std::vector<ScriptItem> items;
  std::string error;  // empty on success; otherwise what is wrong and where
};

ScriptParse ParseScript(std::string_view text);

}  // namespace host::headless
