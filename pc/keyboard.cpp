/*
 * Queues keystrokes in a ring: Push adds at tail_, Pop takes from head_.
 */
#include "pc/keyboard.h"

namespace pc {

bool Keyboard::Push(BiosKey key) {
  const size_t next = (tail_ + 1) % 16;
  // Filling the sixteenth slot would make tail_ equal head_, which means empty.
  if (next == head_) return false;
  ring_[tail_] = key;
  tail_ = next;
  ++pushed_;
  return true;
}

std::optional<BiosKey> Keyboard::Peek() const {
  if (Empty()) return std::nullopt;
  return ring_[head_];
}

std::optional<BiosKey> Keyboard::Pop() {
  if (Empty()) return std::nullopt;
  BiosKey key = ring_[head_];
  // Index 15 wraps to 0.
  head_ = (head_ + 1) % 16;
  return key;
}

}  // namespace pc
