#pragma once
// Appends to a buffer that its owner has made large enough: the renderer builds each frame in
// one, without the bounds checks and growth of a string.

#include <cstddef>
#include <cstring>

namespace host::terminal {

struct RawWriter {
  char* p = nullptr;
  void append(const char* s, size_t n) {
    std::memcpy(p, s, n);
    p += n;
  }
  void push_back(char c) { *p++ = c; }
};

}  // namespace host::terminal
