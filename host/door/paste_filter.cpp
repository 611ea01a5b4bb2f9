#include "host/door/paste_filter.h"

namespace host::door {

namespace {

constexpr std::string_view kStart = "\x1b[200~";
constexpr std::string_view kEnd = "\x1b[201~";

}  // namespace

void PasteFilter::Feed(std::string_view in, SessionTime now, std::string& out) {
  Expire(now, out);
  for (char c : in) Byte(c, out);
  if (!held_.empty()) heldSince_ = now;
}

SessionTime PasteFilter::Deadline() const {
  return held_.empty() ? SessionTime::max() : heldSince_ + kHoldTimeout;
}

void PasteFilter::Expire(SessionTime now, std::string& out) {
  if (held_.empty() || now < Deadline()) return;
  out += held_;
  held_.clear();
}

void PasteFilter::Byte(char c, std::string& out) {
  if (inPaste_) {
    PasteByte(c, out);
    return;
  }
  held_.push_back(c);
  if (held_ == kStart) {
    held_.clear();
    inPaste_ = true;
    afterCr_ = false;
    sequence_.clear();
  } else if (kStart.substr(0, held_.size()) != held_) {
    // Not the marker after all: the bytes, but a new Esc may start one.
    const bool escape = c == '\x1b';
    if (escape) held_.pop_back();
    out += held_;
    held_.clear();
    if (escape) held_.push_back(c);
  }
}

void PasteFilter::PasteByte(char c, std::string& out) {
  const auto b = static_cast<unsigned char>(c);
  if (!sequence_.empty() || b == 0x1b) {
    // An escape sequence, skipped whole; only the end marker means anything.
    sequence_.push_back(c);
    if (sequence_ == kEnd) {
      sequence_.clear();
      inPaste_ = false;
      return;
    }
    // ESC [ ... final (CSI), ESC O x (SS3), ESC x.
    const size_t n = sequence_.size();
    bool done = false;
    if (n >= 2 && b != 0x1b) {
      if (sequence_[1] == '[') {
        done = n > 2 && b >= 0x40 && b <= 0x7E;
      } else if (sequence_[1] == 'O') {
        done = n == 3;
      } else {
        done = true;
      }
    }
    if (b == 0x1b && sequence_.size() > 1) sequence_.assign(1, c);  // a new one starts
    if (done || sequence_.size() > 64) sequence_.clear();
    return;
  }
  if (b == '\r' || b == '\n') {
    if (!(b == '\n' && afterCr_)) out.push_back('\r');
    afterCr_ = b == '\r';
    return;
  }
  afterCr_ = false;
  if (b >= 0x20 && b < 0x7F) out.push_back(c);
}

}  // namespace host::door
