#include "host/terminal/bracketed_paste.h"

namespace host::terminal {

void BracketedPaste::Start() {
  active_ = true;
  state_ = State::Text;
  afterCr_ = false;
}

void BracketedPaste::Abandon() {
  active_ = false;
  state_ = State::Text;
}

PastedByte BracketedPaste::Feed(uint8_t b) {
  if (!active_) return {};
  const bool afterCr = afterCr_;
  afterCr_ = false;
  switch (state_) {
    case State::Text:
      if (b == 0x1B) {
        state_ = State::Escape;
        return {};
      }
      if (b == '\r') {
        afterCr_ = true;
        return {PastedByte::Kind::Enter};
      }
      if (b == '\n') return afterCr ? PastedByte{} : PastedByte{PastedByte::Kind::Enter};
      if (b >= 0x20 && b < 0x7F) return {PastedByte::Kind::Character, static_cast<char>(b)};
      return {};

    case State::Escape:
      if (b == '[') {
        state_ = State::Csi;
        parameter_ = 0;
        plain_ = true;
        return {};
      }
      if (b == 'O') {
        state_ = State::Ss3;  // ESC O and one more: an application-mode key
        return {};
      }
      // ESC and one character (Alt-x ...): dropped, the next byte is text again. An ESC ESC
      // keeps the second one's sequence for the next byte.
      if (b != 0x1B) state_ = State::Text;
      return {};

    case State::Ss3:
      state_ = State::Text;
      return {};

    case State::Csi:
      if (b >= '0' && b <= '9') {
        if (parameter_ < kMaxParameter) parameter_ = parameter_ * 10 + (b - '0');
        return {};
      }
      if (b >= 0x20 && b <= 0x3F) {
        plain_ = false;  // other parameters or intermediates: some other sequence
        return {};
      }
      state_ = State::Text;
      if (b == '~' && plain_ && parameter_ == kEndParameter) {
        active_ = false;
        return {PastedByte::Kind::End};
      }
      // Any other final byte ends a dropped sequence; a byte that cannot be in one is dropped
      // with it, as a control character would be.
      return {};
  }
  return {};
}

}  // namespace host::terminal
