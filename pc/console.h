#pragma once
// The console services a DOS text-mode program uses (what its compiler's console unit provides):
// output at the BIOS cursor in a current text attribute, key reads with the 0-then-scan-code
// protocol, delays, clear screen, text mode, and the speaker.

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace pc {

class Machine;

struct ConsoleHooks {
  // Called in turn after every Write with the bytes written, each observer seeing all of them:
  // a front end that shows the console as plain lines before the first mode set, and a test's
  // transcript, can both watch the same run.
  std::vector<std::function<void(std::string_view cp437)>> writeObservers{};
  // Called when the program is about to throw away what was typed ahead (it empties the keyboard
  // before a question): a front end drops the input it still holds for the keyboard too (keys
  // queued for a full buffer, an Esc held to see whether a sequence follows), so that nothing
  // typed before the question answers it late.
  std::vector<std::function<void()>> typeAheadDiscarded{};
};

class Console {
 public:
  explicit Console(Machine& machine, ConsoleHooks hooks = {})
      : machine_(machine), hooks_(std::move(hooks)) {}

  // The current text attribute for writes and clears (Crt's TextAttr).
  uint8_t TextAttr = 0x07;
  // The text window, 0-based inclusive corners (Crt's WindMin/WindMax).
  uint8_t WindowLeft = 0, WindowTop = 0, WindowRight = 79, WindowBottom = 24;
  // Ctrl-Break checking by the console (Crt's CheckBreak); the program switches it off.
  bool CheckBreak = true;

  // Teletype output at the BIOS cursor: CR, LF, BS and BEL act, every other byte is a glyph;
  // wraps at the window's right edge and scrolls the window up at its bottom.
  void Write(std::string_view cp437);
  void WriteLine(std::string_view cp437 = {});
  void WriteChar(uint8_t c);

  // One byte per call; an extended key returns 0, and its scan code on the next call. Blocks.
  uint8_t ReadKey();
  // True when ReadKey would return at once. A program that tests again and again without doing
  // anything else in between is waiting for input: such a repeated test sleeps until input comes.
  bool KeyPressed();
  // Empties the keyboard of everything typed so far, with what the front end still holds for it.
  void DiscardTypeAhead();

  void Delay(uint32_t milliseconds);
  void ClrScr();                    // window filled with spaces in TextAttr, cursor to its top left
  void TextMode(uint8_t mode = 3);  // BIOS mode set; resets the window and TextAttr
  void GotoXY(uint8_t column, uint8_t row);  // 1-based, relative to the window; outside: ignored
  uint8_t WhereX();                          // 1-based, relative to the window
  uint8_t WhereY();
  void Sound(uint32_t hz);
  void NoSound();

 private:
  void ScrollWindowUp();
  Machine& machine_;
  ConsoleHooks hooks_;
  int pendingScan_ = -1;  // scan code owed after a 0 byte
};

}  // namespace pc
