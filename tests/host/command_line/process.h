#pragma once
// Runs a command as a child process with its standard input fed from a string (a pipe, so not a
// terminal) and its standard output and error collected, for the command-line tests.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cli_test {

struct ProcessOptions {
  // Variables removed from the test's environment, then variables set.
  std::vector<std::pair<std::string, std::string>> setEnvironment;
  std::vector<std::string> unsetEnvironment;
  std::string input;      // written to standard input, which is then closed
  std::string directory;  // working directory; empty: the test's own
};

class Process {
 public:
  // Starts `command` (argv[0] a path or looked up in PATH). Throws std::runtime_error when it
  // cannot be started.
  Process(const std::vector<std::string>& command, const ProcessOptions& options = {});
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();  // kills the command (by its id) if it still runs, and reaps it

  pid_t Pid() const { return pid_; }
  void Signal(int signal) const;
  // Waits for the end, collecting output meanwhile: the exit code, or 128 + the signal that ended
  // it; nullopt at the timeout.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout);
  const std::string& Out() const { return out_; }
  const std::string& Err() const { return err_; }

 private:
  // Reads what is there, for at most `timeout`; false once both outputs have ended.
  bool Pump(std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  int outFd_ = -1, errFd_ = -1;
  std::string out_, err_;
  std::optional<int> exitCode_;
};

// Runs `command` to its end (at most `timeout`): exit code (nullopt at the timeout), output,
// errors.
struct Finished {
  std::optional<int> exitCode;
  std::string out, err;
};
Finished Run(const std::vector<std::string>& command, const ProcessOptions& options = {},
             std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace cli_test
