/*
 * Starts an X server as a child process, learns its display number through a pipe, and stops it on
 * destruction.
 */
#include "tests/host/command_line/xvfb.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cli_test {

Xvfb::Xvfb() {
  if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/xdotool", X_OK) != 0) return;
  int ready[2];
  if (pipe(ready) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(ready[0]);
    const std::string fd = std::to_string(ready[1]);
    execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
          "1024x768x24", static_cast<char*>(nullptr));
    _exit(127);
  }
  // While our write end stays open, the read below never sees end of file if the server dies
  // early.
  close(ready[1]);
  // Xvfb writes its display number once it accepts clients.
  std::string number;
  char c;
  while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  close(ready[0]);
  if (!number.empty()) display_ = ":" + number;
}

Xvfb::~Xvfb() {
  // After a skipped or failed fork pid_ is -1, and kill(-1) would signal every process we may
  // signal.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

}  // namespace cli_test
