#pragma once
// A caller's bracketed paste as plain typing, as a pure state machine on the bytes they send:
// between ESC [ 200 ~ and ESC [ 201 ~ a line end (CR, LF or CR LF) is one Enter (CR), printable
// ASCII is typed, and everything else (Ctrl-Z, Ctrl-S, Esc and whole escape sequences, bytes
// 80h-FFh) is dropped, so that a paste is only ever text, never commands. Outside a paste the
// bytes pass unchanged; the start of a marker split across two reads is held back for at most
// kHoldTimeout, so that a lone Esc key still arrives.

#include <string>
#include <string_view>

#include "host/door/session_limits.h"

namespace host::door {

class PasteFilter {
 public:
  static constexpr SessionTime kHoldTimeout = std::chrono::milliseconds(20);

  // The caller's bytes at `now`; what the program is to read is appended to `out`.
  void Feed(std::string_view in, SessionTime now, std::string& out);
  // When the held bytes must go on; SessionTime::max() when none are held.
  SessionTime Deadline() const;
  // Passes the held bytes on once `now` has reached the deadline.
  void Expire(SessionTime now, std::string& out);

  bool InPaste() const { return inPaste_; }

 private:
  void Byte(char c, std::string& out);
  void PasteByte(char c, std::string& out);

  bool inPaste_ = false;
  std::string held_;  // outside a paste: a prefix of the start marker
  SessionTime heldSince_{};
  // Inside a paste: the escape sequence being skipped (or matched against the end marker).
  std::string sequence_;
  bool afterCr_ = false;
};

}  // namespace host::door
