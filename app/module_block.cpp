#include "app/module_block.h"

namespace app {

uint16_t ModuleBlock::Load(std::span<const uint8_t> module) {
  // The kit finds the module's parts by paragraph offsets from its first byte, so the copy starts
  // on the first paragraph boundary strictly above the block's start; the 16 spare bytes of the
  // block absorb the shift.
  address_ = heap_.Allocate(kBytes);
  held_ = true;
  const auto segment = static_cast<uint16_t>(address_ / 16 + 1);
  memory_.Load(pc::Linear{segment} * 16, module);
  return segment;
}

void ModuleBlock::Release() {
  if (!held_) return;
  heap_.Free(address_, kBytes);
  held_ = false;
}

}  // namespace app
