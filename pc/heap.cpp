/*
 * Hands out the lowest gap that fits from a fixed address range. Only used blocks are recorded, in
 * address order, so freed neighbours merge without extra work.
 */
#include "pc/heap.h"

namespace pc {

Heap::Heap(Linear start, Linear end) : start_((start + 7) & ~7u), end_(end) {}

Linear Heap::Allocate(uint32_t size) {
  const uint32_t need = Round(size == 0 ? 1 : size);
  Linear candidate = start_;
  for (const auto& [address, length] : used_) {
    // With blocks at offsets 0-15 and 32-39, a request for 16 bytes takes offset 16.
    if (address - candidate >= need) break;
    candidate = address + length;
  }
  if (candidate + need > end_ || candidate < start_) throw HeapOverflow();
  used_.emplace(candidate, need);
  return candidate;
}

void Heap::Free(Linear address, uint32_t size) {
  // A size that rounds differently leaves the block allocated.
  auto it = used_.find(address);
  if (it != used_.end() && it->second == Round(size == 0 ? 1 : size)) used_.erase(it);
}

uint32_t Heap::FreeBytes() const {
  uint32_t used = 0;
  for (const auto& entry : used_) used += entry.second;
  return (end_ - start_) - used;
}

}  // namespace pc
