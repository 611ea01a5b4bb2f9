#include "pc/memory.h"

#include <algorithm>
#include <cstring>

namespace pc {

Memory::Memory() = default;

std::span<uint8_t> Memory::Span(Linear a, size_t n) {
  a &= kMask;
  return {bytes_.data() + a, std::min<size_t>(n, kAddressSpace - a)};
}

std::span<const uint8_t> Memory::Span(Linear a, size_t n) const {
  a &= kMask;
  return {bytes_.data() + a, std::min<size_t>(n, kAddressSpace - a)};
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
