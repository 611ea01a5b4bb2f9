#pragma once
// A virtual PC with the direct-video unit, the key reader and the field editor, fed by a script
// of inputs: one step runs each time the machine waits for input, so a step arrives exactly when
// the program has nothing else to do. Running out of steps ends the run with pc::Shutdown, which
// makes an edit that does not end (or a reader that waits on) fail instead of hang.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "input/field_editor.h"
#include "input/key_reader.h"
#include "pc/machine.h"
#include "screen/direct_video.h"

namespace input_test {

// Where the cursor is and how it looks, as the machine shows it: the position from the CRT
// controller, the shape from the video BIOS.
struct CursorSeen {
  int column = 0, row = 0;  // 1-based
  uint8_t startLine = 0, endLine = 0;
  bool operator==(const CursorSeen&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const CursorSeen& c) {
  return os << "(col " << c.column << ", row " << c.row << ", lines " << int{c.startLine} << "-"
            << int{c.endLine} << ")";
}

inline pc::MachineOptions WithMouse(bool mouse) {
  pc::MachineOptions options;
  options.mouse = mouse;
  return options;
}

// Key reader hooks for a rig: `InputRig rig({}, 3, {.KeyIdleHook = ...})`. The machine's hooks
// come in its options.
class InputRig {
 public:
  explicit InputRig(pc::MachineOptions options = {}, uint8_t videoMode = 3,
                    input::KeyReaderHooks keyHooks = {})
      : clock({.starved = [this] { NextStep(); }}),
        machine(clock, std::move(options)),
        video(InMode(machine, videoMode)),
        keys(machine, std::move(keyHooks)),
        editor(machine, keys, video) {}

  pc::VirtualClock clock;
  pc::Machine machine;
  screen::DirectVideo video;
  input::KeyReader keys;
  input::FieldEditor editor;
  input::FieldStyle style;  // handed to every edit a test makes

  // Adds one step.
  void Then(std::function<void()> step) { script_.push_back(std::move(step)); }
  bool ScriptDone() const { return script_.empty(); }
  size_t StepsLeft() const { return script_.size(); }

  // Adds one step per key: characters type themselves (as the keyboard map types them), "<Name>"
  // is a named key ("<Right>", "<Alt-D>", "<F10>"), "<lt>" types '<'. Mouse steps: "<mouse:Up>",
  // "<mouse:Down>", "<mouse:Left>", "<mouse:Right>" move the pointer just past the threshold;
  // "<mouse:LeftButton>" and "<mouse:RightButton>" click (released 100 ms later). "<look>" records
  // the cursor and the field text at that moment in `looks`.
  void Script(std::string_view text);

  // The field text that "<look>" records: this many cells from this cell.
  void Watch(int column, int row, int cells) {
    watchColumn_ = column;
    watchRow_ = row;
    watchCells_ = cells;
  }
  struct Look {
    CursorSeen cursor;
    std::string text;
  };
  std::vector<Look> looks;

  void PushKey(std::string_view name);
  void PushChar(uint8_t c);

  uint8_t CharAt(int column, int row) const;
  uint8_t AttrAt(int column, int row) const;
  std::string TextAt(int column, int row, int cells) const;
  // Fills the visible screen with one cell value, so untouched cells are recognisable.
  void FillScreen(uint8_t character, uint8_t attribute);

  CursorSeen Cursor();
  void SetCursor(int column, int row, uint8_t startLine, uint8_t endLine);

  // Speaker tones started at `hz` since the last call that took the speaker's changes.
  int TonesAt(uint32_t hz);
  std::vector<pc::SpeakerChange> TakeTones() { return machine.SpeakerUnit().TakeChanges(); }

 private:
  // The program's display is set up before the direct-video unit starts.
  static pc::Machine& InMode(pc::Machine& machine, uint8_t mode);
  // The machine waits for input: the next step runs now.
  void NextStep() {
    if (script_.empty()) return;
    auto step = std::move(script_.front());
    script_.pop_front();
    clock.Schedule(clock.Now(), std::move(step));
  }

  std::deque<std::function<void()>> script_;
  int watchColumn_ = 1, watchRow_ = 1, watchCells_ = 0;
};

}  // namespace input_test
