#pragma once
// Terminal input as a pure state machine: fed bytes and the time they arrived, it gives BIOS
// keystrokes (through the one PC key mapping of pc/keyboard_map.h), mouse reports and the
// terminal's answers to queries. Understands plain bytes and UTF-8 (or raw CP437), Esc prefixes
// for Alt, xterm cursor and function keys with modifiers, modifyOtherKeys, the kitty keyboard
// protocol (CSI u), the Linux console's F1-F5, SGR and X10 mouse reports, and bracketed paste
// (the pasted text typed as text: see bracketed_paste.h). Ctrl-Z, in every encoding, is reported
// as the suspend key, except inside a paste. A lone Esc is a key once nothing has followed it
// for kEscapeTimeout; an incomplete sequence that stalls that long is dropped, never typed.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal/bracketed_paste.h"
#include "host/terminal/glyphs.h"
#include "pc/clock.h"
#include "pc/keyboard_map.h"

namespace host::terminal {

struct MouseReport {
  int column = 0, row = 0;  // 1-based terminal cell
  uint8_t buttons = 0;      // held after this report: bit 0 left, bit 1 right, bit 2 middle
  int wheel = 0;            // -1 a notch up, +1 a notch down, 0 none
};

struct InputEvent {
  enum class Kind {
    Key,               // key
    Suspend,           // Ctrl-Z, the job-control suspend key; key = Ctrl-Z for hosts that have no
                       // job control
    Mouse,             // mouse
    KeyboardProtocol,  // the terminal answered the kitty keyboard query: value = its flags
    DeviceAttributes,  // the terminal answered the primary device attributes query
  };
  Kind kind = Kind::Key;
  pc::BiosKey key;
  MouseReport mouse;
  int value = 0;
};

class InputParser {
 public:
  static constexpr pc::Nanos kEscapeTimeout = 50 * pc::kMillisecond;
  // A paste whose bytes stop this long before its end marker was cut off: it is over.
  static constexpr pc::Nanos kPasteTimeout = 1000 * pc::kMillisecond;
  static constexpr size_t kMaxSequence = 64;  // longer escape sequences are dropped as garbage

  explicit InputParser(Charset charset = Charset::Utf8) : charset_(charset) {}

  // Bytes that arrived at `now`; complete events are appended to `out`. Whatever was pending and
  // had expired by `now` is resolved first.
  void Feed(std::string_view bytes, pc::Nanos now, std::vector<InputEvent>& out);
  // When the pending Esc or partial sequence expires; pc::kForever when nothing is pending.
  pc::Nanos Deadline() const;
  // Resolves what is pending if `now` has reached the deadline.
  void Expire(pc::Nanos now, std::vector<InputEvent>& out);
  // The program discards what was typed ahead: what is pending now was typed ahead too. A lone
  // Esc that waits to see whether a sequence follows is dropped as the Esc key it would become,
  // and the next byte starts afresh; a sequence half read is dropped whatever it turns out to be.
  // A paste under way goes on.
  void DiscardPending();

 private:
  enum class State {
    Ground,
    Escape,
    Csi,
    CsiOverlong,
    LinuxFunction,
    Ss3,
    String,
    StringEscape,
    Utf8,
    X10Mouse,
    Paste,
  };

  void Byte(uint8_t b, std::vector<InputEvent>& out);
  void Ground(uint8_t b, std::vector<InputEvent>& out);
  // The byte `b` in each state after an escape (one function per State).
  void AfterEscape(uint8_t b, std::vector<InputEvent>& out);
  void InCsi(uint8_t b, std::vector<InputEvent>& out);
  void InLinuxFunction(uint8_t b, std::vector<InputEvent>& out);
  void InPaste(uint8_t b, std::vector<InputEvent>& out);
  void InOverlongCsi(uint8_t b, std::vector<InputEvent>& out);
  void InSs3(uint8_t b, std::vector<InputEvent>& out);
  void InString(uint8_t b);
  void InStringEscape(uint8_t b);
  void InUtf8(uint8_t b, std::vector<InputEvent>& out);
  void InX10Mouse(uint8_t b, std::vector<InputEvent>& out);
  void DispatchCsi(uint8_t final, std::vector<InputEvent>& out);
  void DispatchSs3(uint8_t final, std::vector<InputEvent>& out);
  void Key(std::optional<pc::BiosKey> key, std::vector<InputEvent>& out);
  void Suspend(std::vector<InputEvent>& out);
  void Character(char32_t codePoint, pc::Modifiers mods, std::vector<InputEvent>& out);
  void Mouse(int code, int column, int row, bool release, std::vector<InputEvent>& out);

  Charset charset_;
  State state_ = State::Ground;
  pc::Nanos started_ = 0;   // when the pending sequence began
  std::string sequence_;    // parameter and intermediate bytes of the pending sequence
  char32_t codePoint_ = 0;  // UTF-8 being decoded
  int utf8Remaining_ = 0;
  bool utf8Alt_ = false;  // an Esc came before this UTF-8 character
  uint8_t x10_[3] = {};
  int x10Count_ = 0;
  uint8_t buttons_ = 0;  // mouse buttons held, as reported so far
  BracketedPaste paste_;
  bool discardPending_ = false;  // what is pending was typed ahead of a discard
};

}  // namespace host::terminal
