#pragma once
// A crunched screen: a compact byte string of characters and colour codes decoded straight into
// text video memory. No header, no terminator; the length travels beside the bytes.

#include <cstdint>
#include <span>

namespace screen {

using CrunchedScreen = std::span<const uint8_t>;

}  // namespace screen
