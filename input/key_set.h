#pragma once
// A set of key codes, one bit per code 0..255: the field editor's exit keys.

#include <bitset>
#include <cstdint>
#include <initializer_list>

#include "input/key_reader.h"

namespace input {

class KeySet {
 public:
  KeySet() = default;
  KeySet(std::initializer_list<KeyCode> keys) {
    for (KeyCode k : keys) bits_.set(k);
  }

  bool Contains(KeyCode k) const { return bits_.test(k); }
  KeySet& Add(KeyCode k) {
    bits_.set(k);
    return *this;
  }
  KeySet& Remove(KeyCode k) {
    bits_.reset(k);
    return *this;
  }
  // Adds every code from `first` to `last`, both included.
  KeySet& AddRange(KeyCode first, KeyCode last) {
    for (int k = first; k <= last; ++k) bits_.set(static_cast<size_t>(k));
    return *this;
  }
  void Clear() { bits_.reset(); }
  bool Empty() const { return bits_.none(); }
  bool operator==(const KeySet&) const = default;

 private:
  std::bitset<256> bits_;
};

}  // namespace input
