#pragma once
// The BIOS keyboard buffer: 16 words, of which 15 can hold keys, as at 0040h:001Eh.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "pc/keyboard_map.h"

namespace pc {

class Keyboard {
 public:
  static constexpr int kCapacity = 15;

  // False (and the key lost, as the BIOS beeps and drops it) when the buffer is full.
  bool Push(BiosKey key);
  std::optional<BiosKey> Peek() const;
  std::optional<BiosKey> Pop();
  bool Empty() const { return head_ == tail_; }
  int Size() const { return static_cast<int>((tail_ - head_ + 16) % 16); }
  void Clear() { head_ = tail_ = 0; }
  // Counts every key ever pushed; front ends and waits use it to see that input arrived.
  uint64_t Pushed() const { return pushed_; }

 private:
  std::array<BiosKey, 16> ring_{};
  size_t head_ = 0, tail_ = 0;  // ring indices, 0..15
  uint64_t pushed_ = 0;
};

}  // namespace pc
