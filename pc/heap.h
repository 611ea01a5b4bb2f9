#pragma once
// Conventional-memory heap: blocks with real linear addresses inside the 1 MiB space, so that code
// doing paragraph arithmetic on a block's address (segment = address / 16) works as under DOS.

#include <cstdint>
#include <map>
#include <stdexcept>

#include "pc/memory.h"

namespace pc {

// Running out of heap is the run-time library's heap error (run-time error 203).
class HeapOverflow : public std::runtime_error {
 public:
  HeapOverflow() : std::runtime_error("Runtime error 203: heap overflow") {}
};

class Heap {
 public:
  // Blocks are carved from [start, end); both are linear addresses. Allocation granularity is
  // 8 bytes, as in the DOS program's own heap, so a block need not start on a paragraph boundary.
  Heap(Linear start, Linear end);

  // Returns the block's linear address; throws HeapOverflow when no free range is large enough.
  Linear Allocate(uint32_t size);
  // Frees a block allocated with the same size. Freeing an unknown block is ignored.
  void Free(Linear address, uint32_t size);

  uint32_t FreeBytes() const;
  Linear Start() const { return start_; }
  Linear End() const { return end_; }

 private:
  static uint32_t Round(uint32_t size) { return (size + 7) & ~7u; }
  Linear start_, end_;
  std::map<Linear, uint32_t> used_;  // address -> rounded size
};

}  // namespace pc
