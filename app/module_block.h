#pragma once
// The music module's block on the conventional heap: held from start-up until the program ends.

#include <cstdint>
#include <span>

#include "pc/heap.h"
#include "pc/memory.h"

namespace app {

class ModuleBlock {
 public:
  // 3508 bytes: the 3492-byte module from the first paragraph above the block's start.
  static constexpr uint32_t kBytes = 3508;

  ModuleBlock(pc::Heap& heap, pc::Memory& memory) : heap_(heap), memory_(memory) {}
  ModuleBlock(const ModuleBlock&) = delete;
  ModuleBlock& operator=(const ModuleBlock&) = delete;

  // Allocates the block (pc::HeapOverflow when there is no room) and copies `module` into it;
  // returns the module's segment.
  uint16_t Load(std::span<const uint8_t> module);
  // Gives the block back; nothing when it is not held.
  void Release();
  pc::Linear Address() const { return address_; }

 private:
  pc::Heap& heap_;
  pc::Memory& memory_;
  pc::Linear address_ = 0;
  bool held_ = false;
};

}  // namespace app
