#pragma once
// The terminal device under the front end: its line settings (saved once, raw while the program
// runs, restored exactly), its size, and writing to it. Plus the signal plumbing: terminating and
// job-control signals become bytes on a self-pipe for the event loop, and crash signals restore
// the terminal from inside the handler before the process dies.

#include <termios.h>

#include <optional>
#include <string>
#include <string_view>

namespace host::terminal {

class Tty {
 public:
  Tty(int inputFd, int outputFd);
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;
  ~Tty();

  int InputFd() const { return in_; }
  int OutputFd() const { return out_; }
  // Whether the input is a terminal whose settings can be changed (not a pipe, file or socket).
  bool IsTerminal() const { return saved_.has_value(); }
  const std::optional<termios>& Saved() const { return saved_; }

  // Raw input with flow control off (Ctrl-S and Ctrl-Q arrive as keys), no signals from keys
  // (Ctrl-C is a key), no echo, no output processing. Nothing happens when the input is not a
  // terminal.
  void EnterRaw();
  // Back to the settings found at construction; unread input is discarded with them.
  void Restore();

  // Columns and rows; 80x25 when the output has no size (no terminal, or it reports 0).
  void Size(int& columns, int& rows) const;
  // Read the size from `fd` instead (a terminal this one is a link to).
  void SetSizeFd(int fd) { sizeFd_ = fd; }

  // Writes every byte, retrying after interruptions and partial writes. False once the output is
  // gone (hang-up, closed pipe or socket).
  bool Write(std::string_view bytes);

 private:
  int in_, out_;
  int sizeFd_ = -1;
  std::optional<termios> saved_;
  bool raw_ = false;
};

// Installs the handlers while it lives (one at a time per process: signals are per process).
// Terminating signals (every signal that ends a process by default: INT, TERM, HUP, QUIT, USR1,
// USR2, ALRM, the real-time signals ...), SIGWINCH, SIGTSTP and SIGCONT are written as one byte
// each to a pipe whose read end the event loop polls. SIGPIPE and SIGXFSZ are ignored so that a
// closed output or a file past the size limit shows as a failed write. Crash signals (SEGV, BUS,
// FPE, ILL, ABRT, TRAP, SYS, XCPU) write the emergency restore sequence and put back the saved
// settings, then die of the signal as before.
class SignalWatch {
 public:
  explicit SignalWatch(const Tty& tty);
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;
  ~SignalWatch();

  int Fd() const { return pipe_[0]; }
  // The next signal that arrived, 0 when none is waiting.
  int Next();
  // What a crash must send to the terminal right now (the modes the front end has switched on).
  void SetEmergencySequence(std::string_view bytes);
  // Stops the process's job as the terminal's suspend key does (SIGTSTP with its default action,
  // to the whole process group, so that a parent such as make stops with it and the shell gets
  // the terminal back); returns once the job is continued. Returns at once when the system
  // discards the stop (a process group no shell controls).
  void StopJob();

  static bool IsTerminating(int signal);

 private:
  int pipe_[2] = {-1, -1};
};

}  // namespace host::terminal
