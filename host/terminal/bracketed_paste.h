#pragma once
// Pasted text as text, never as commands. A terminal with bracketed paste on (ESC [ ? 2004 h)
// sends a paste between ESC [ 200 ~ and ESC [ 201 ~; the bytes in between go through this
// machine, which types printable ASCII, turns each line end (CR, LF, or CR LF as one) into Enter,
// and drops everything else: control characters such as Ctrl-Z (which would suspend the program
// and hand the rest of the paste to the shell) and Ctrl-S, whole escape sequences, and bytes
// 80h-FFh (on the PC those are extended keys: a pasted "─" would be F10). Pure: the terminal's
// input parser and the door's input both feed it.

#include <cstdint>

namespace host::terminal {

struct PastedByte {
  enum class Kind {
    Nothing,    // dropped, or part of something dropped
    Character,  // `character`, printable ASCII 20h-7Eh
    Enter,
    End,  // the paste's end marker: the bytes after it are typed as usual
  };
  Kind kind = Kind::Nothing;
  char character = 0;
};

class BracketedPaste {
 public:
  // The start marker ESC [ 200 ~ and the end marker ESC [ 201 ~, after ESC [.
  static constexpr int kStartParameter = 200, kEndParameter = 201;
  // The mode switches to send the terminal.
  static constexpr const char* kOn = "\x1b[?2004h";
  static constexpr const char* kOff = "\x1b[?2004l";

  // Begins a paste: the start marker has just been read.
  void Start();
  bool Active() const { return active_; }
  // The next byte of the paste (the end marker included); after End the paste is over.
  PastedByte Feed(uint8_t byte);
  // The paste stopped without its end marker (it was cut off): it is over all the same.
  void Abandon();

 private:
  enum class State { Text, Escape, Ss3, Csi };
  static constexpr int kMaxParameter = 1 << 20;

  bool active_ = false;
  State state_ = State::Text;
  bool afterCr_ = false;  // the last byte was CR: an LF right after it is the same line end
  int parameter_ = 0;     // the escape sequence's first number so far
  bool plain_ = true;     // ... and it has nothing but digits so far
};

}  // namespace host::terminal
