/*
 * Plays scripted input into a simulated PC and reads the outcome back from its video memory, CRT
 * controller and BIOS. Script cuts a text into steps and passes them to Then, each a key, a mouse
 * action or a snapshot for looks, so it must be called before the edit that uses the input.
 * Columns and rows count from 1 here and are converted to the 0-based values the hardware uses.
 */
#include "input_rig.h"

#include <stdexcept>

namespace input_test {

// With AH zero, AX selects BIOS function 0, which sets the video mode. Returning the machine lets
// the call stand inside a larger expression.
pc::Machine& InputRig::InMode(pc::Machine& machine, uint8_t mode) {
  pc::Registers r;
  r.AX = mode;
  machine.Interrupt(0x10, r);
  return machine;
}

void InputRig::PushKey(std::string_view name) {
  const auto key = pc::KeyByName(name);
  if (!key) throw std::invalid_argument("no key named " + std::string(name));
  machine.Keys().Push(*key);
}

void InputRig::PushChar(uint8_t c) { machine.Keys().Push(*pc::KeyForCharacter(c)); }

// A misspelt name or an unclosed '<' throws here, while the text is being cut up, not in the
// middle of an edit. A literal '<' is written <lt>.
void InputRig::Script(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '<') {
      const auto c = static_cast<uint8_t>(text[i]);
      Then([this, c] { PushChar(c); });
      continue;
    }
    const size_t close = text.find('>', i);
    if (close == std::string_view::npos) throw std::invalid_argument("unclosed <");
    const std::string name(text.substr(i + 1, close - i - 1));
    i = close;
    pc::MouseDriver& mouse = machine.Mouse();
    if (name == "lt") {
      Then([this] { PushChar('<'); });
    } else if (name == "look") {
      Then([this] { looks.push_back({Cursor(), TextAt(watchColumn_, watchRow_, watchCells_)}); });
    } else if (name == "mouse:Up") {
      Then([&mouse] { mouse.MoveCells(0, -1); });
    } else if (name == "mouse:Down") {
      // One cell down is too little to produce a code, so this moves three.
      Then([&mouse] { mouse.MoveCells(0, 3); });
    } else if (name == "mouse:Left") {
      Then([&mouse] { mouse.MoveCells(-1, 0); });
    } else if (name == "mouse:Right") {
      Then([&mouse] { mouse.MoveCells(3, 0); });
    } else if (name == "mouse:LeftButton" || name == "mouse:RightButton") {
      const uint8_t bit = name == "mouse:LeftButton" ? 1 : 2;
      Then([this, &mouse, bit] {
        mouse.SetButtons(bit);
        // The release is timed from the moment the step runs, not from when the script was read.
        clock.Schedule(clock.Now() + 100 * pc::kMillisecond, [&mouse] { mouse.SetButtons(0); });
      });
    } else {
      if (!pc::KeyByName(name)) throw std::invalid_argument("no key named " + name);
      Then([this, name] { PushKey(name); });
    }
  }
}

// A row takes 160 bytes, two per cell: column 3 of row 2 is at 160 + 4 = 164.
uint8_t InputRig::CharAt(int column, int row) const {
  return machine.Mem().Read8(pc::kColourText +
                             static_cast<pc::Linear>((row - 1) * 160 + (column - 1) * 2));
}

uint8_t InputRig::AttrAt(int column, int row) const {
  return machine.Mem().Read8(pc::kColourText +
                             static_cast<pc::Linear>((row - 1) * 160 + (column - 1) * 2) + 1);
}

std::string InputRig::TextAt(int column, int row, int cells) const {
  std::string s;
  for (int i = 0; i < cells; ++i) s += static_cast<char>(CharAt(column + i, row));
  return s;
}

void InputRig::FillScreen(uint8_t character, uint8_t attribute) {
  for (int cell = 0; cell < 80 * 25; ++cell) {
    machine.Mem().Write8(pc::kColourText + static_cast<pc::Linear>(cell * 2), character);
    machine.Mem().Write8(pc::kColourText + static_cast<pc::Linear>(cell * 2 + 1), attribute);
  }
}

CursorSeen InputRig::Cursor() {
  // A cell index over the whole screen: 329 is column 10, row 5.
  const uint16_t location = machine.Video().CrtController().CursorLocation();
  pc::Registers r;
  r.SetAH(0x03);
  machine.Interrupt(0x10, r);
  return {location % 80 + 1, location / 80 + 1, r.CH(), r.CL()};
}

void InputRig::SetCursor(int column, int row, uint8_t startLine, uint8_t endLine) {
  pc::Registers r;
  r.SetAH(0x02);
  r.SetDL(static_cast<uint8_t>(column - 1));
  r.SetDH(static_cast<uint8_t>(row - 1));
  machine.Interrupt(0x10, r);
  r = {};
  r.SetAH(0x01);
  r.SetCH(startLine);
  r.SetCL(endLine);
  machine.Interrupt(0x10, r);
}

int InputRig::TonesAt(uint32_t hz) {
  int n = 0;
  for (const pc::SpeakerChange& c : TakeTones()) n += c.frequency == hz;
  return n;
}

}  // namespace input_test
