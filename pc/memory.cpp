/*
 * Allocates the megabyte and does block copies and fills through Span, which wraps the start
 * address but shortens the length at the top.
 */
#include "pc/memory.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace pc {

Memory::Memory() : bytes_(static_cast<uint8_t*>(std::calloc(kAddressSpace, 1))) {
  if (!bytes_) throw std::bad_alloc();
}

std::span<uint8_t> Memory::Span(Linear a, size_t n) {
  a &= kMask;
  // For a = FFFF0h and n = 20h the span holds only 10h bytes.
  return {bytes_.get() + a, std::min<size_t>(n, kAddressSpace - a)};
}

std::span<const uint8_t> Memory::Span(Linear a, size_t n) const {
  a &= kMask;
  return {bytes_.get() + a, std::min<size_t>(n, kAddressSpace - a)};
}

void Memory::Load(Linear a, std::span<const uint8_t> data) {
  auto dest = Span(a, data.size());
  std::memcpy(dest.data(), data.data(), dest.size());
}

void Memory::Fill(Linear a, size_t n, uint8_t v) {
  auto dest = Span(a, n);
  std::memset(dest.data(), v, dest.size());
}

}  // namespace pc
