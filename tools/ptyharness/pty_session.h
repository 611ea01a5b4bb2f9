#pragma once
// Runs a command in a pseudo-terminal of a given size, as a user at a terminal would: types
// bytes, collects everything the command writes, resizes, sends signals, and reports how it ended
// (exit code, CPU time, peak memory) and the terminal settings before and after. Used by the
// front end's end-to-end tests and by the benchmarks.

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tools::ptyharness {

struct PtyOptions {
  int columns = 80;
  int rows = 25;
  // Variables set for the command (on top of the harness's own environment) and removed from it.
  std::vector<std::pair<std::string, std::string>> setEnvironment;
  std::vector<std::string> unsetEnvironment;
  std::string directory;  // working directory; empty: the harness's own
};

class PtySession {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts `command` (argv[0] looked up in PATH) with the pty as its controlling terminal and
  // standard input, output and error. Throws std::runtime_error when it cannot be started.
  explicit PtySession(const std::vector<std::string>& command, const PtyOptions& options = {});
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;
  // Kills the command if it still runs (by its process id) and reaps it.
  ~PtySession();

  pid_t Pid() const { return pid_; }
  Clock::time_point Started() const { return started_; }

  // The pty's settings when the command started, and as they are now (taken from the terminal
  // side, as the command sees them).
  const termios& InitialSettings() const { return initial_; }
  termios Settings() const;

  void Type(std::string_view bytes);
  void Resize(int columns, int rows);
  void Signal(int signal);
  // To the terminal's foreground process group, as the terminal's own signal keys send them.
  void SignalForeground(int signal);
  // Closes the terminal: the command's session gets SIGHUP and reads see the end.
  void HangUp();

  // Reads what arrives for at most `timeout`, returning as soon as something came; the number of
  // new bytes (0 at the timeout or once the terminal is closed).
  size_t Pump(std::chrono::milliseconds timeout);
  // Pumps until `done(output)` holds or `timeout` passes; whether it held.
  bool WaitFor(const std::function<bool(std::string_view output)>& done,
               std::chrono::milliseconds timeout);
  // Pumps until `text` appears in the output after byte `from`.
  bool WaitForText(std::string_view text, std::chrono::milliseconds timeout, size_t from = 0);
  // Everything the command wrote so far, and when its first byte arrived.
  const std::string& Output() const { return output_; }
  std::optional<Clock::time_point> FirstOutput() const { return firstOutput_; }

  // Waits for the command to end, pumping its output meanwhile: its exit code, or 128 + the
  // signal that ended it; nullopt at the timeout.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout);
  bool Exited() const { return exitCode_.has_value(); }
  // Resource use of the ended command (CPU times, ru_maxrss peak memory in KiB).
  const rusage& Usage() const { return usage_; }
  // CPU time (user + system) the running command has used so far.
  std::chrono::microseconds CpuTime() const;

 private:
  bool Reap(bool block);

  int master_ = -1;
  std::string slaveName_;
  pid_t pid_ = -1;
  termios initial_{};
  std::string output_;
  std::optional<Clock::time_point> firstOutput_;
  Clock::time_point started_;
  std::optional<int> exitCode_;
  rusage usage_{};
};

// `command` as a shell with job control runs it from its prompt (bash with `set -m`): in a
// process group of its own in the foreground. When the job stops, the shell prints
// "[job stopped]" and reads a line from the terminal; the line continues the job in the
// foreground (fg). When the job has ended the shell prints "[job ended N]" and exits with N.
std::vector<std::string> UnderJobControl(const std::vector<std::string>& command);

// Two terminal settings are the same for a user: modes, control characters and speeds.
bool SameSettings(const termios& a, const termios& b);

}  // namespace tools::ptyharness
