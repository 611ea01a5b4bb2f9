#pragma once
// The quorvelin executable run as a door the way a Linux board runs one: the caller on the door's
// standard input and output (two pipes), or on a telnet socket the door inherits at a fixed
// descriptor number (one end of a socket pair, the test holding the other as the caller). Also the
// drop-file fixtures and a checker for what an ANSI-BBS terminal may be sent.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace door_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The descriptor number the socket fixtures name on their line 2.
constexpr int kInheritedSocketFd = 7;

// A fixture from tests/host/door/fixtures.
fs::path Fixture(const std::string& name);

enum class Link { Stdio, Socket };

// How the caller reads the door's output: at once, at a line's speed, or not at all (a stalled
// connection).
struct Reader {
  bool reads = true;
  uint64_t bytesPerSecond = 0;  // 0: as fast as it comes
};

class DoorProcess {
 public:
  using Clock = std::chrono::steady_clock;
  // Starts `quorvelin <args>` in `directory`; the caller's end is connected as `link` says.
  DoorProcess(Link link, const std::vector<std::string>& args, const fs::path& directory,
              Reader reader = {});
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;
  ~DoorProcess();  // kills the door if it still runs

  // What the caller types (on the socket, as raw bytes: the test is the telnet client).
  void Type(std::string_view bytes);
  // The caller's carrier drops: every end the test holds is closed.
  void HangUp();
  // Sends `signal` to the door, as the board (or the system) would.
  void Signal(int signal);

  // Everything the door has sent so far.
  std::string Output() const;
  // Waits until `done(output)` holds.
  bool WaitFor(const std::function<bool(std::string_view)>& done,
               std::chrono::milliseconds timeout = 20s);
  bool WaitForText(std::string_view text, std::chrono::milliseconds timeout = 20s);
  // Exit code (128 + n after signal n); nullopt at the timeout.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout = 20s);
  std::string Errors() const;  // the door's standard error
  // For a caller who does not read: waits until at least `bytes` of the door's output lie unread
  // at their end.
  bool WaitUnread(size_t bytes, std::chrono::milliseconds timeout);

  // When each part of the output arrived: the time and the output's length after it.
  std::vector<std::pair<Clock::time_point, size_t>> Arrivals() const;

 private:
  // Appends what `fd` gives to `into` until its end or a hang-up, then sets `ended`.
  void Collect(int fd, std::string& into, bool& ended);

  pid_t pid_ = -1;
  int pidfd_ = -1;          // readable once the door has exited
  int in_ = -1, out_ = -1;  // the caller's ends: what it writes, what it reads (may be equal)
  int err_ = -1;
  int stop_[2] = {-1, -1};  // a byte here stops the output reader
  bool stopped_ = false;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Reader reader_;
  std::vector<std::pair<Clock::time_point, size_t>> arrivals_;
  std::string output_, errors_;
  bool outputEnded_ = false, errorsEnded_ = false;
  std::thread outputReader_, errorReader_;
  std::optional<int> exitCode_;
};

// The bytes a telnet client shows: commands (IAC WILL/WONT/DO/DONT x, IAC SB .. IAC SE, other
// IAC x) taken out, IAC IAC as FFh, CR NUL as CR.
std::string StripTelnet(std::string_view wire);

// Empty when every byte is fit for an ANSI-BBS terminal in CP437: printable bytes 20h-FFh, CR,
// LF and BS, and escape sequences that are only SGR with 0, 1, 5, 30-37 and 40-47, cursor moves
// (CUP, CUU, CUD, CUF, CUB), ED 2 and cursor show/hide (DECTCEM). Otherwise the first offence,
// with its offset.
std::string BbsOffence(std::string_view bytes);

// A model of an ANSI-BBS terminal of 80x25 cells, for the two ways such terminals wrap: at once
// after a character in the last column (ANSI.SYS and its heirs: a character in the bottom-right
// cell scrolls the screen), or on the next character (VT100 and xterm). Understands what
// BbsOffence allows; counts every scroll.
class BbsTerminal {
 public:
  enum class Wrap { Immediate, Deferred };
  struct Cell {
    uint8_t character = ' ';
    int ink = 7;    // VGA colour 0-15 (bold makes it bright)
    int paper = 0;  // VGA colour 0-7
  };
  static constexpr int kColumns = 80, kRows = 25;

  explicit BbsTerminal(Wrap wrap);
  void Feed(std::string_view bytes);
  const Cell& At(int column, int row) const { return cells_[row][column]; }  // 0-based
  std::string RowText(int row) const;                                        // CP437
  int Scrolls() const { return scrolls_; }

 private:
  void Put(uint8_t c);
  void LineFeed();
  void Sgr(const std::vector<int>& parameters);

  Wrap wrap_;
  Cell cells_[kRows][kColumns];
  int column_ = 0, row_ = 0;
  bool pendingWrap_ = false;
  int ink_ = 7, paper_ = 0;
  bool bold_ = false;
  int scrolls_ = 0;
};

}  // namespace door_test
