#pragma once
// The terminal's keys and mouse as the machine's: keys wait behind the BIOS buffer (type-ahead
// beyond its 15 keys is kept, up to kMaxQueuedKeys), and mouse reports, which name cells, become
// the virtual mouse's relative motion and buttons.

#include <cstddef>
#include <cstdint>
#include <deque>

#include "host/terminal/input_parser.h"
#include "pc/machine.h"

namespace host::terminal {

class MachineInput {
 public:
  static constexpr size_t kMaxQueuedKeys = 4096;

  void Attach(pc::Machine& machine) { machine_ = &machine; }
  // Queues a key for the BIOS buffer (dropped when kMaxQueuedKeys wait already).
  void Key(pc::BiosKey key);
  // Moves the mouse by the cells since the last report (the first only fixes the position) and
  // sets its buttons. The wheel has no part in it.
  void Mouse(const MouseReport& report);
  // Moves queued keys into the BIOS buffer as far as it has room. True when a key moved, or the
  // mouse moved or changed its buttons, since the last call.
  bool Deliver();
  // Drops the keys still queued: the program throws away what was typed ahead.
  void DiscardQueued() { keys_.clear(); }

 private:
  pc::Machine* machine_ = nullptr;
  std::deque<pc::BiosKey> keys_;  // keys not yet taken by the BIOS buffer
  bool mouseChanged_ = false;
  bool havePosition_ = false;
  int column_ = 0, row_ = 0;
  uint8_t buttons_ = 0;
};

}  // namespace host::terminal
