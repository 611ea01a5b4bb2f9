/*
 * Holds keys in arrival order until Deliver finds room in the machine's keyboard, while mouse
 * reports act on the machine at once, leaving only a flag for Deliver to return.
 */
#include "host/terminal/machine_input.h"

#include <utility>

namespace host::terminal {

void MachineInput::Key(pc::BiosKey key) {
  if (keys_.size() < kMaxQueuedKeys) keys_.push_back(key);
}

void MachineInput::Mouse(const MouseReport& report) {
  // Leaves the stored cell alone, so later motion still counts from the last report that passed.
  if (!machine_ || report.wheel != 0) return;
  if (havePosition_) {
    const int dx = report.column - column_, dy = report.row - row_;
    if (dx != 0 || dy != 0) {
      machine_->Mouse().MoveCells(dx, dy);
      mouseChanged_ = true;
    }
  }
  havePosition_ = true;
  column_ = report.column;
  row_ = report.row;
  if (report.buttons != buttons_) {
    buttons_ = report.buttons;
    machine_->Mouse().SetButtons(buttons_);
    mouseChanged_ = true;
  }
}

bool MachineInput::Deliver() {
  bool delivered = std::exchange(mouseChanged_, false);
  if (!machine_) return delivered;
  pc::Keyboard& keyboard = machine_->Keys();
  // Room is checked before each push; the rest wait for a later call.
  while (!keys_.empty() && keyboard.Size() < pc::Keyboard::kCapacity) {
    keyboard.Push(keys_.front());
    keys_.pop_front();
    delivered = true;
  }
  return delivered;
}

}  // namespace host::terminal
