#pragma once
// Appends to a fixed buffer: the renderer builds each frame in one, without the growth of a
// string. Every append checks the room left; bytes that do not fit first send what the buffer
// holds on to the frame's string (its sink), so a frame larger than the buffer costs one more
// copy and is never cut short or written past the buffer's end.

#include <cstddef>
#include <cstring>
#include <string>

namespace host::terminal {

class RawWriter {
 public:
  // The buffer must outlive the writer; it is not owned.
  RawWriter(char* buffer, size_t capacity) : begin_(buffer), end_(buffer + capacity), p_(buffer) {}

  // Starts a frame that ends in `sink` (by Finish at the latest).
  void Begin(std::string& sink) {
    sink_ = &sink;
    p_ = begin_;
  }
  // Appends what the buffer still holds to the sink.
  void Finish() {
    sink_->append(begin_, static_cast<size_t>(p_ - begin_));
    p_ = begin_;
  }

  void append(const char* s, size_t n) {
    if (n > Room()) {
      Finish();
      if (n > Room()) {
        sink_->append(s, n);
        return;
      }
    }
    std::memcpy(p_, s, n);
    p_ += n;
  }
  void push_back(char c) {
    if (p_ == end_) Finish();
    *p_++ = c;
  }
  // The first `n` (0..4) of four bytes, copied as one word: the glyph table's entries are padded
  // to four bytes, and a fixed-size copy is cheaper than one of `n`.
  void AppendFromFour(const char* four, size_t n) {
    if (Room() < 4) Finish();
    std::memcpy(p_, four, 4);
    p_ += n;
  }

 private:
  size_t Room() const { return static_cast<size_t>(end_ - p_); }

  char* begin_;
  char* end_;
  char* p_;
  std::string* sink_ = nullptr;
};

}  // namespace host::terminal
