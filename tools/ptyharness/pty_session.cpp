/*
 * Runs a command on the terminal side of a pseudo-terminal and works it from the master side. The
 * constructor opens the pair, sets its size and forks; afterwards typed bytes go in through
 * master_, and Pump moves what comes back into output_. WaitFor and WaitExit alternate Pump with
 * Reap, so output keeps flowing while they wait. Reap alone collects the child, filling exitCode_
 * and usage_ together, and a set exitCode_ keeps Signal and the destructor from signalling a
 * process id that may have been reused.
 */
#include "tools/ptyharness/pty_session.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace tools::ptyharness {

namespace {

// Reads errno at the moment of the call, so nothing that may change errno can come between the
// failing call and this one.
std::runtime_error Failure(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

PtySession::PtySession(const std::vector<std::string>& command, const PtyOptions& options) {
  if (command.empty()) throw std::invalid_argument("no command to run");
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) throw Failure("posix_openpt");
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) throw Failure("grantpt/unlockpt");
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) throw Failure("ptsname");
  slaveName_ = name;

  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(options.columns);
  ws.ws_row = static_cast<unsigned short>(options.rows);
  ioctl(master_, TIOCSWINSZ, &ws);
  {
    const int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) throw Failure("open " + slaveName_);
    // Taken before the fork, so the command cannot have changed these settings yet.
    tcgetattr(slave, &initial_);
    close(slave);
  }

  // Everything the child needs is prepared before fork: after it only async-signal-safe calls.
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string variable = entry.substr(0, entry.find('='));
    bool drop = false;
    for (const auto& u : options.unsetEnvironment) drop = drop || u == variable;
    // Inherited entries for variables about to be set are dropped too, so each name does not
    // appear twice. A name in both option lists ends up set, because the set ones are appended
    // afterwards.
    for (const auto& s : options.setEnvironment) drop = drop || s.first == variable;
    if (!drop) environment.push_back(entry);
  }
  for (const auto& [variable, value] : options.setEnvironment)
    environment.push_back(variable + "=" + value);
  // These pointers lead into the strings of environment and args, which must not change or go away
  // before the exec.
  std::vector<char*> envp, argv;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = command;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const char* directory = options.directory.empty() ? nullptr : options.directory.c_str();

  // The child reports a failed exec through a pipe that a successful exec closes.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) throw Failure("pipe");
  started_ = Clock::now();
  pid_ = fork();
  if (pid_ < 0) throw Failure("fork");
  if (pid_ == 0) {
    close(report[0]);
    // Only a session leader without a controlling terminal can acquire one, so this has to precede
    // opening the terminal side.
    setsid();
    const int slave = open(name, O_RDWR);  // the first terminal a session leader opens is its own
    if (slave < 0) _exit(127);
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    // If the harness runs with a standard descriptor closed, slave may itself be 0, 1 or 2 and
    // must then stay open.
    if (slave > 2) close(slave);
    if (directory && chdir(directory) != 0) {
      const int err = errno;
      (void)!write(report[1], &err, sizeof err);
      _exit(127);
    }
    // The PATH searched is the harness's own, not one set in envp. A relative path containing a
    // slash is resolved after the chdir above.
    execvpe(argv[0], argv.data(), envp.data());
    const int err = errno;
    (void)!write(report[1], &err, sizeof err);
    _exit(127);
  }
  // While the parent held this write end, the read below would never see the end of the pipe after
  // a successful exec.
  close(report[1]);
  int err = 0;
  const ssize_t n = read(report[0], &err, sizeof err);
  close(report[0]);
  if (n == sizeof err) {
    // A throwing constructor gets no destructor call, so the failed child is collected here. errno
    // is restored afterwards because Reap may overwrite it.
    Reap(true);
    errno = err;
    throw Failure("cannot run " + command[0]);
  }
}

PtySession::~PtySession() {
  if (pid_ > 0 && !exitCode_) {
    kill(pid_, SIGKILL);
    Reap(true);
  }
  if (master_ >= 0) close(master_);
}

termios PtySession::Settings() const {
  termios t{};
  const int slave = open(slaveName_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave >= 0) {
    tcgetattr(slave, &t);
    close(slave);
  }
  return t;
}

void PtySession::Type(std::string_view bytes) {
  while (!bytes.empty() && master_ >= 0) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      Pump(std::chrono::milliseconds(10));  // the command is not reading: let its output flow
    } else {
      return;
    }
  }
}

void PtySession::Resize(int columns, int rows) {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(columns);
  ws.ws_row = static_cast<unsigned short>(rows);
  ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH to the foreground group
}

void PtySession::Signal(int signal) {
  if (pid_ > 0 && !exitCode_) kill(pid_, signal);
}

void PtySession::HangUp() {
  if (master_ >= 0) close(master_);
  // With -1 here, Pump returns 0, Type does nothing and the destructor does not close the
  // descriptor twice.
  master_ = -1;
}

size_t PtySession::Pump(std::chrono::milliseconds timeout) {
  if (master_ < 0) return 0;
  pollfd p{master_, POLLIN, 0};
  const int ready = poll(&p, 1, static_cast<int>(timeout.count()));
  if (ready <= 0) return 0;
  size_t total = 0;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      if (!firstOutput_) firstOutput_ = Clock::now();
      output_.append(buffer, static_cast<size_t>(n));
      total += static_cast<size_t>(n);
      // The master is a blocking descriptor, so another read is tried only when bytes are already
      // waiting. Steady output can therefore keep Pump busy beyond its timeout.
      pollfd more{master_, POLLIN, 0};
      if (poll(&more, 1, 0) > 0 && (more.revents & POLLIN)) continue;
      return total;
    }
    if (n < 0 && errno == EINTR) continue;
    return total;  // EIO: every terminal side is closed
  }
}

bool PtySession::WaitFor(const std::function<bool(std::string_view)>& done,
                         std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  for (;;) {
    if (done(output_)) return true;
    const auto now = Clock::now();
    if (now >= end) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
    // The remaining time is cut to whole milliseconds: 0.4 ms becomes 0, which would make poll
    // return at once and this loop spin, hence the minimum of 1.
    if (Pump(std::max(left, std::chrono::milliseconds(1))) == 0) {
      // The command may write its last bytes between the empty Pump and its exit. One more Pump
      // after reaping catches them, and if any came, the loop tests the condition again.
      if (Reap(false) && Pump(std::chrono::milliseconds(0)) == 0) return done(output_);
    }
  }
}

bool PtySession::WaitForText(std::string_view text, std::chrono::milliseconds timeout,
                             size_t from) {
  return WaitFor(
      [&](std::string_view out) {
        // The size test comes first because substr throws when from lies beyond the end. Passing
        // an earlier Output().size() as from finds only newer text.
        return out.size() >= from && out.substr(from).find(text) != std::string_view::npos;
      },
      timeout);
}

bool PtySession::Reap(bool block) {
  if (exitCode_) return true;
  if (pid_ <= 0) return false;
  int status = 0;
  const pid_t r = wait4(pid_, &status, block ? 0 : WNOHANG, &usage_);
  if (r != pid_) return false;
  // An exit with status 3 gives 3; death by SIGKILL (9) gives 137.
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

std::optional<int> PtySession::WaitExit(std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  while (!Reap(false)) {
    if (Clock::now() >= end) return std::nullopt;
    // Pumping is part of the wait: a command blocked writing to a full terminal buffer would never
    // exit.
    if (Pump(std::chrono::milliseconds(5)) == 0) {
      // After HangUp, Pump returns without waiting, so this sleep keeps the loop from spinning.
      if (master_ < 0) usleep(5000);
    }
  }
  while (Pump(std::chrono::milliseconds(0)) > 0) {
  }
  return exitCode_;
}

std::chrono::microseconds PtySession::CpuTime() const {
  if (exitCode_) {
    return std::chrono::seconds(usage_.ru_utime.tv_sec + usage_.ru_stime.tv_sec) +
           std::chrono::microseconds(usage_.ru_utime.tv_usec + usage_.ru_stime.tv_usec);
  }
  // /proc/<pid>/schedstat: nanoseconds on the CPU, first field (the command is one thread).
  std::ifstream schedstat("/proc/" + std::to_string(pid_) + "/schedstat");
  unsigned long long ns = 0;
  if (schedstat >> ns) return std::chrono::microseconds(ns / 1000);
  // Otherwise /proc/<pid>/stat fields 14 and 15: user and system time in clock ticks.
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name stands in parentheses and may itself contain spaces or ')', so counting
  // starts after the last one. Skipping ") " makes the first word read field 3.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return std::chrono::microseconds(0);
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) stime = std::stoll(field);
  }
  const long ticks = sysconf(_SC_CLK_TCK);
  // At 100 ticks a second, 250 ticks give 2,500,000 microseconds.
  return std::chrono::microseconds((utime + stime) * 1'000'000 / ticks);
}

void PtySession::SignalForeground(int signal) {
  const pid_t group = tcgetpgrp(master_);
  // A negative id addresses the whole group. The check matters because 0 would signal the
  // harness's own group, and -1 would turn into process 1.
  if (group > 0) kill(-group, signal);
}

std::vector<std::string> UnderJobControl(const std::vector<std::string>& command) {
  std::vector<std::string> shell = {
      "bash",
      "--norc",
      "--noprofile",
      "-c",
      "set -m; \"$@\"; status=$?; "
      "if [ $status -ge 128 ] && jobs %1 >/dev/null 2>&1; then echo \"[job stopped]\"; "
      "read -r line; fg >/dev/null; status=$?; fi; echo \"[job ended $status]\"; exit $status",
      "job-shell"};
  // The word "job-shell" becomes $0, so the command's words start at $1 and "$@" passes them on
  // unsplit, without extra quoting.
  shell.insert(shell.end(), command.begin(), command.end());
  return shell;
}

}  // namespace tools::ptyharness
