/*
 * Runs a command as a child process with its standard streams on pipes, and collects its output
 * and exit code. The constructor forks and hands over the whole input at once; WaitExit then
 * alternates between asking for the exit and letting Pump move output into the two strings. Output
 * is read only inside those calls, so a command that writes more than a pipe holds stalls until
 * someone waits for it.
 */
#include "tests/host/command_line/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace cli_test {

namespace {

// Does one read, so callers poll first to avoid blocking. End of file or a real error closes the
// descriptor and sets it to -1, which Pump and the destructor take as closed; EINTR leaves it open
// for another try.
void ReadInto(int& fd, std::string& into) {
  char buffer[4096];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<size_t>(n));
  } else if (n == 0 || errno != EINTR) {
    close(fd);
    fd = -1;
  }
}

}  // namespace

Process::Process(const std::vector<std::string>& command, const ProcessOptions& options) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  std::vector<char*> argv;
  for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid_ == 0) {
    // The copies made by dup2 lack close-on-exec, so the command keeps these three while the
    // original pipe ends vanish at exec.
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    setsid();  // no controlling terminal: the command sees none at all
    for (const auto& name : options.unsetEnvironment) unsetenv(name.c_str());
    for (const auto& [name, value] : options.setEnvironment) setenv(name.c_str(), value.c_str(), 1);
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(in[0]);
  // While the parent held a write end, reading would never reach end of file.
  close(out[1]);
  close(err[1]);
  // Small inputs fit the pipe's buffer; the command may never read them.
  if (!options.input.empty() && write(in[1], options.input.data(), options.input.size()) < 0) {
    close(in[1]);
    throw std::runtime_error(std::string("write: ") + std::strerror(errno));
  }
  close(in[1]);
  outFd_ = out[0];
  errFd_ = err[0];
}

Process::~Process() {
  // An exit code means the child is already reaped, and its process id may belong to another
  // process.
  if (!exitCode_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (outFd_ >= 0) close(outFd_);
  if (errFd_ >= 0) close(errFd_);
}

void Process::Signal(int signal) const { kill(pid_, signal); }

bool Process::Pump(std::chrono::milliseconds timeout) {
  pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
  if (outFd_ < 0 && errFd_ < 0) return false;
  if (poll(fds, 2, static_cast<int>(timeout.count())) <= 0) return true;
  // Any event counts, since a hang-up can arrive without POLLIN and must still be read to its end.
  if (outFd_ >= 0 && fds[0].revents) ReadInto(outFd_, out_);
  if (errFd_ >= 0 && fds[1].revents) ReadInto(errFd_, err_);
  return outFd_ >= 0 || errFd_ >= 0;
}

std::optional<int> Process::WaitExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!exitCode_) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // Death by SIGTERM (15) gives 143, as a shell reports it.
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    // Output ends when the command does (or hands its outputs on); poll the exit meanwhile.
    if (!Pump(std::min(left, std::chrono::milliseconds(20)))) usleep(1000);
  }
  // What the command wrote just before it ended.
  for (int i = 0; i < 100 && (outFd_ >= 0 || errFd_ >= 0); ++i) Pump(std::chrono::milliseconds(10));
  return exitCode_;
}

Finished Run(const std::vector<std::string>& command, const ProcessOptions& options,
             std::chrono::milliseconds timeout) {
  Process process(command, options);
  Finished finished;
  finished.exitCode = process.WaitExit(timeout);
  finished.out = process.Out();
  finished.err = process.Err();
  return finished;
}

}  // namespace cli_test
