#include "host/terminal/tty.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <stdexcept>

namespace host::terminal {

namespace {

// Every signal whose default action ends the process without a core dump, and SIGQUIT: each ends
// the run in order (terminal restored, no temporary file), with 128 + its number. The real-time
// signals, which end the process too, are added at run time (SIGRTMIN is not a constant).
constexpr int kTerminating[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                                SIGALRM, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGSTKFLT};
constexpr int kJobControl[] = {SIGWINCH, SIGTSTP, SIGCONT};
// Those that dump core: the terminal is restored from the handler, then the signal does what it
// would have done.
constexpr int kCrash[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU};
// Ignored: a closed output shows as a failed write, a file past the size limit as a failed write
// (EFBIG, a disk write error with the answers handed back) rather than the end of the program.
constexpr int kIgnored[] = {SIGPIPE, SIGXFSZ};

// The signals written to the pipe for the event loop.
template <typename Each>
void ForEachForwarded(Each each) {
  for (int s : kTerminating) each(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) each(s);
  for (int s : kJobControl) each(s);
}

// Signal handlers cannot be given an object, so what they need lives here, for the one
// SignalWatch that may exist at a time. Only async-signal-safe operations touch it from a handler:
// loads of atomics, write(), tcsetattr() and raise().
struct Emergency {
  static constexpr size_t kCapacity = 256;
  std::atomic<bool> installed{false};
  std::atomic<int> pipeWrite{-1};
  std::atomic<int> inFd{-1}, outFd{-1};
  bool haveSettings = false;
  termios settings{};
  // Two slots so that the main thread can prepare one while a handler may read the other.
  char slots[2][kCapacity] = {};
  // Zero means the slot holds nothing to send, and Crash then skips the write.
  size_t lengths[2] = {0, 0};
  std::atomic<int> current{0};
  // Indexed by signal number, so the destructor can put back exactly what each sigaction call
  // replaced.
  struct sigaction previous[NSIG] = {};
};
Emergency emergency;

// The pipe is non-blocking, so when it is full the byte is dropped instead of hanging the handler.
// errno is put back because the interrupted code may be about to test it, as the retry loops in
// Tty do.
void Forward(int signal) {
  const int saved = errno;
  const int fd = emergency.pipeWrite.load();
  if (fd >= 0) {
    const char byte = static_cast<char>(signal);
    (void)!write(fd, &byte, 1);
  }
  errno = saved;
}

void Crash(int signal) {
  // The index is loaded once so that the text and its length come from the same slot.
  const int slot = emergency.current.load();
  const int out = emergency.outFd.load();
  if (out >= 0 && emergency.lengths[slot] > 0) {
    (void)!write(out, emergency.slots[slot], emergency.lengths[slot]);
  }
  const int in = emergency.inFd.load();
  if (in >= 0 && emergency.haveSettings) tcsetattr(in, TCSANOW, &emergency.settings);
  // SA_RESETHAND has put the default action back: die of the same signal.
  raise(signal);
}

}  // namespace

Tty::Tty(int inputFd, int outputFd) : in_(inputFd), out_(outputFd) {
  termios t;
  if (isatty(in_) && tcgetattr(in_, &t) == 0) saved_ = t;
}

Tty::~Tty() { Restore(); }

void Tty::EnterRaw() {
  if (!saved_) return;
  // Starting from the snapshot, not the current settings, gives the same raw mode each time it is
  // entered again.
  termios t = *saved_;
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF | IXANY);
  // Without output processing a newline no longer returns the cursor to column one, so writers
  // must send the carriage return themselves.
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  while (tcsetattr(in_, TCSADRAIN, &t) != 0 && errno == EINTR) {
  }
  raw_ = true;
}

void Tty::Restore() {
  // A second call does nothing, so the destructor may follow an explicit Restore without
  // discarding input again.
  if (!saved_ || !raw_) return;
  while (tcsetattr(in_, TCSAFLUSH, &*saved_) != 0 && errno == EINTR) {
  }
  raw_ = false;
}

void Tty::Size(int& columns, int& rows) const {
  columns = 80;
  rows = 25;
  winsize ws{};
  const bool known = sizeFd_ >= 0
                         ? ioctl(sizeFd_, TIOCGWINSZ, &ws) == 0
                         : ioctl(out_, TIOCGWINSZ, &ws) == 0 || ioctl(in_, TIOCGWINSZ, &ws) == 0;
  if (known && ws.ws_col > 0 && ws.ws_row > 0) {
    columns = ws.ws_col;
    rows = ws.ws_row;
  }
}

bool Tty::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(out_, bytes.data(), bytes.size());
    if (n > 0) {
      // If 60 of 100 bytes were accepted, the next pass sends the remaining 40.
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A full non-blocking output is waited on without a time limit. If a signal interrupts the
    // poll, revents is still 0 and the write is simply tried again.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{out_, POLLOUT, 0};
      if (poll(&p, 1, -1) < 0 && errno != EINTR) return false;
      if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
      continue;
    }
    return false;
  }
  return true;
}

SignalWatch::SignalWatch(const Tty& tty) {
  if (emergency.installed.exchange(true)) {
    throw std::logic_error("only one terminal session can watch signals at a time");
  }
  if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    emergency.installed = false;
    throw std::runtime_error(std::string("cannot create the signal pipe: ") + strerror(errno));
  }
  emergency.pipeWrite = pipe_[1];
  emergency.inFd = tty.InputFd();
  emergency.outFd = tty.OutputFd();
  emergency.haveSettings = tty.Saved().has_value();
  if (tty.Saved()) emergency.settings = *tty.Saved();
  emergency.lengths[0] = emergency.lengths[1] = 0;

  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sa.sa_handler = Forward;
  ForEachForwarded([&](int s) { sigaction(s, &sa, &emergency.previous[s]); });
  struct sigaction ignore {};
  sigemptyset(&ignore.sa_mask);
  ignore.sa_handler = SIG_IGN;
  for (int s : kIgnored) sigaction(s, &ignore, &emergency.previous[s]);
  struct sigaction crash {};
  sigemptyset(&crash.sa_mask);
  crash.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);  // <signal.h> gives them unsigned
  crash.sa_handler = Crash;
  for (int s : kCrash) sigaction(s, &crash, &emergency.previous[s]);
}

SignalWatch::~SignalWatch() {
  ForEachForwarded([](int s) { sigaction(s, &emergency.previous[s], nullptr); });
  for (int s : kCrash) sigaction(s, &emergency.previous[s], nullptr);
  for (int s : kIgnored) sigaction(s, &emergency.previous[s], nullptr);
  emergency.pipeWrite = -1;
  emergency.outFd = -1;
  emergency.inFd = -1;
  close(pipe_[0]);
  close(pipe_[1]);
  emergency.installed = false;
}

int SignalWatch::Next() {
  char byte = 0;
  for (;;) {
    const ssize_t n = read(pipe_[0], &byte, 1);
    if (n == 1) return static_cast<unsigned char>(byte);
    if (n < 0 && errno == EINTR) continue;
    // No signal has the number 0, so an empty pipe cannot be mistaken for one.
    return 0;
  }
}

void SignalWatch::SetEmergencySequence(std::string_view bytes) {
  // With slot 0 current, slot 1 is filled, then published by the final store, so a handler does
  // not see a half-written sequence. Bytes past kCapacity are cut off.
  const int next = 1 - emergency.current.load();
  const size_t n = std::min(bytes.size(), Emergency::kCapacity);
  std::memcpy(emergency.slots[next], bytes.data(), n);
  emergency.lengths[next] = n;
  emergency.current.store(next);
}

void SignalWatch::StopJob() {
  // While Forward is installed, SIGTSTP only becomes a byte in the pipe. The default action has to
  // be in place, and the signal unblocked, before kill can stop the process.
  struct sigaction stop {};
  sigemptyset(&stop.sa_mask);
  stop.sa_handler = SIG_DFL;
  struct sigaction forward {};
  sigaction(SIGTSTP, &stop, &forward);
  sigset_t tstp, previousMask;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &tstp, &previousMask);
  // kill() delivers a signal the caller may take before it returns: this thread stops here.
  kill(0, SIGTSTP);
  pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
  sigaction(SIGTSTP, &forward, nullptr);
}

bool SignalWatch::IsTerminating(int signal) {
  for (int s : kTerminating) {
    if (s == signal) return true;
  }
  return signal >= SIGRTMIN && signal <= SIGRTMAX;
}

}  // namespace host::terminal
