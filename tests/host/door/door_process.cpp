/*
 * Runs a program as a child process with the test in the caller's place, and models the terminal
 * at the caller's end. The constructor wires up pipes or a socket pair, forks, and starts threads
 * that run Collect to gather output and standard error. Those threads share the buffers, end flags
 * and arrivals with the Wait methods under mutex_, and changed_ announces each change. WaitExit
 * reaps the child once and keeps its code, which tells Signal and the destructor that the pid is
 * spent. The free functions and BbsTerminal work on bytes already collected and touch no process.
 */
#include "tests/host/door/door_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace door_test {

fs::path Fixture(const std::string& name) { return fs::path(DOOR_FIXTURES) / name; }

DoorProcess::DoorProcess(Link link, const std::vector<std::string>& args, const fs::path& directory,
                         Reader reader)
    : reader_(reader) {
  // A write to a door that has gone must fail, not end the test.
  signal(SIGPIPE, SIG_IGN);
  // Everything that allocates is built before the fork. cargv points into the strings of argv, so
  // argv must not grow or change once the pointers are taken.
  std::vector<std::string> argv{QUORVELIN};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  const std::string dir = directory.string();

  int err[2];
  // Close-on-exec keeps the test's ends out of this door and of others started beside it. A stray
  // copy of a write end would keep a reader from ever seeing the end of its pipe.
  if (pipe2(err, O_CLOEXEC) != 0 || pipe2(stop_, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  int childIn = -1, childOut = -1, childSocket = -1;
  if (link == Link::Stdio) {
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
    childIn = toChild[0];
    in_ = toChild[1];
    childOut = fromChild[1];
    out_ = fromChild[0];
  } else {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
      throw std::runtime_error("socketpair failed");
    }
    // One descriptor in both members is also the mark of a socket link: Type and HangUp compare
    // in_ with out_ to choose their calls.
    in_ = out_ = pair[0];
    childSocket = pair[1];
  }

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Only async-signal-safe calls between fork and exec.
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (link == Link::Stdio) {
      dup2(childIn, 0);
      dup2(childOut, 1);
    } else {
      // With the caller on the socket, standard input and output lead nowhere, so anything the
      // door prints there does not reach Output().
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(childSocket, kInheritedSocketFd);  // dup2 clears close-on-exec
    }
    dup2(err[1], 2);
    // An ignored SIGPIPE stays ignored across exec, so the door starts with it ignored as well.
    execv(cargv[0], cargv.data());
    // Reached only if exec failed. WaitExit then reports 127, as it reports 126 when the directory
    // could not be entered.
    _exit(127);
  }
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  // A constructor that throws gets no destructor call, so the child must be killed and reaped
  // here.
  if (pidfd_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    throw std::runtime_error("pidfd_open failed");
  }
  // The parent gives up its copies of the child's ends. While it held a write end, the readers
  // would get no end of file after the door exits.
  close(err[1]);
  err_ = err[0];
  if (childIn >= 0) close(childIn);
  if (childOut >= 0) close(childOut);
  if (childSocket >= 0) close(childSocket);
  if (reader_.reads) {
    outputReader_ = std::thread([this] { Collect(out_, output_, outputEnded_); });
  } else {
    // With no reader the output counts as ended from the start; otherwise WaitExit would wait its
    // full five seconds for a thread that does not exist.
    outputEnded_ = true;
  }
  errorReader_ = std::thread([this] { Collect(err_, errors_, errorsEnded_); });
}

DoorProcess::~DoorProcess() {
  // An exit code means the pid is already reaped and may belong to another process by now, so it
  // is killed only while none is set. The descriptors the error reader polls are closed after its
  // join, so that it cannot poll a reused number.
  if (!exitCode_) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  HangUp();
  if (errorReader_.joinable()) errorReader_.join();
  close(pidfd_);
  close(err_);
  close(stop_[0]);
  close(stop_[1]);
}

// Body of both reader threads. It polls its descriptor together with the stop pipe and takes the
// mutex only to store what it read, so the waiting methods are not held up while no bytes come.
// Only output_ is paced and time-stamped.
void DoorProcess::Collect(int fd, std::string& into, bool& ended) {
  char buffer[4096];
  const bool paced = &into == &output_ && reader_.bytesPerSecond > 0;
  // At a line's speed: what the line carries accrues as credit, at most a tenth of a second's
  // worth (a line idle for a while carries no more than its speed once bytes come).
  const uint64_t burst = std::max<uint64_t>(reader_.bytesPerSecond / 10, 1);
  // At 2400 bytes per second the burst is 240: the first read takes up to 240 bytes, and each 10
  // ms after that earns 24 more. Below 10 bytes per second the division gives 0, and the floor of
  // 1 still lets single bytes through.
  double credit = static_cast<double>(burst);
  Clock::time_point last = Clock::now();
  for (;;) {
    size_t room = sizeof buffer;
    int timeout = -1;
    if (paced) {
      const Clock::time_point now = Clock::now();
      credit = std::min(static_cast<double>(burst),
                        credit + std::chrono::duration<double>(now - last).count() *
                                     static_cast<double>(reader_.bytesPerSecond));
      last = now;
      room = std::min(sizeof buffer, static_cast<size_t>(credit));
      if (room == 0) timeout = 10;
    }
    pollfd fds[2] = {{fd, static_cast<short>(room > 0 ? POLLIN : 0), 0}, {stop_[0], POLLIN, 0}};
    if (poll(fds, 2, timeout) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents & POLLIN) break;  // the caller hangs up
    // poll reports a hang-up even when no events were asked for, and a read of zero bytes would
    // return 0 and pass for the end of the stream.
    if (room == 0 || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    const ssize_t n = read(fd, buffer, room);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (paced) credit -= static_cast<double>(n);
    std::lock_guard<std::mutex> lock(mutex_);
    into.append(buffer, static_cast<size_t>(n));
    if (&into == &output_) arrivals_.emplace_back(Clock::now(), output_.size());
    changed_.notify_all();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Set under the mutex, so a waiter cannot test the flag, miss the notification and then sleep.
  ended = true;
  changed_.notify_all();
}

// Sends everything, however many partial writes that takes. The descriptors block, so a door that
// stops reading can hold the caller here once the buffer is full.
void DoorProcess::Type(std::string_view bytes) {
  if (stopped_) return;
  while (!bytes.empty()) {
    const ssize_t n = in_ == out_ ? send(in_, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                                  : write(in_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the door has gone
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void DoorProcess::Signal(int signal) {
  if (!exitCode_) kill(pid_, signal);
}

// Safe to call twice, as the destructor does after a test's own hang-up. The reader is joined
// before out_ is closed, and a socket, being one descriptor, is closed once. The stop byte is
// never read back, so the pipe stays readable and the error reader leaves its loop too.
void DoorProcess::HangUp() {
  if (stopped_) return;
  stopped_ = true;
  if (in_ == out_) shutdown(in_, SHUT_RDWR);
  (void)!write(stop_[1], "x", 1);  // the output reader stops
  if (outputReader_.joinable()) outputReader_.join();
  if (in_ != out_) close(in_);
  close(out_);
}

std::string DoorProcess::Output() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return output_;
}

std::vector<std::pair<DoorProcess::Clock::time_point, size_t>> DoorProcess::Arrivals() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return arrivals_;
}

// Asks the kernel how much is queued without taking any of it, so it suits a door started with
// reads set to false. A count above what the pipe or socket can hold is never reached.
bool DoorProcess::WaitUnread(size_t bytes, std::chrono::milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  for (;;) {
    int unread = 0;
    if (ioctl(out_, FIONREAD, &unread) == 0 && unread >= 0 &&
        static_cast<size_t>(unread) >= bytes) {
      return true;
    }
    if (Clock::now() >= until) return false;
    // Nothing signals more output arriving without reading it: look again shortly.
    std::this_thread::sleep_for(10ms);
  }
}

std::string DoorProcess::Errors() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return errors_;
}

// Runs the test again on the whole output at each arrival, and gives up early once the output has
// ended. The test runs with mutex_ held, so it must not call Output() or another locking method.
bool DoorProcess::WaitFor(const std::function<bool(std::string_view)>& done,
                          std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return done(output_) || outputEnded_; }) &&
         done(output_);
}

bool DoorProcess::WaitForText(std::string_view text, std::chrono::milliseconds timeout) {
  // Searches the raw bytes: text broken up by colour or cursor sequences is not found this way.
  return WaitFor([text](std::string_view out) { return out.find(text) != std::string_view::npos; },
                 timeout);
}

std::optional<int> DoorProcess::WaitExit(std::chrono::milliseconds timeout) {
  if (exitCode_) return exitCode_;
  // The pidfd becomes readable when the door exits: waited for, never polled.
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Rounded up, so that 0.4 ms left polls for 1 ms instead of counting as expired. Below, a
    // negative rest becomes 0, because poll takes a negative timeout as no limit.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd p{pidfd_, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) throw std::runtime_error("poll on the door's pidfd failed");
    if (ready == 0) return std::nullopt;
    break;
  }
  int status = 0;
  if (waitpid(pid_, &status, 0) != pid_) throw std::runtime_error("waitpid failed");
  // A door ended by SIGTERM, signal 15, gives 143.
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Whatever it wrote last, to the caller and to standard error, is read before anyone looks.
  std::unique_lock<std::mutex> lock(mutex_);
  // Bounded, since a process the door started could still hold a pipe open. The call can therefore
  // outlast its timeout by up to five seconds.
  changed_.wait_for(lock, 5s, [&] { return outputEnded_ && errorsEnded_; });
  return exitCode_;
}

std::string StripTelnet(std::string_view wire) {
  std::string out;
  for (size_t i = 0; i < wire.size(); ++i) {
    const auto b = static_cast<uint8_t>(wire[i]);
    if (b == 0xFF && i + 1 < wire.size()) {
      const auto verb = static_cast<uint8_t>(wire[i + 1]);
      if (verb == 0xFF) {
        out.push_back('\xFF');
        ++i;
      } else if (verb >= 251 && verb <= 254) {
        // Two here and one from the loop step over all three bytes of the command.
        i += 2;
      } else if (verb == 250) {
        const size_t se = wire.find("\xFF\xF0", i);
        // Stops on the closing F0h, which the loop then passes. A subnegotiation that never closes
        // swallows the rest of the input.
        i = se == std::string_view::npos ? wire.size() : se + 1;
      } else {
        ++i;
      }
      continue;
    }
    // The last byte kept is what counts, so the NUL is dropped even if a command stood between it
    // and the CR.
    if (b == 0x00 && !out.empty() && out.back() == '\r') continue;
    out.push_back(static_cast<char>(b));
  }
  return out;
}

std::string BbsOffence(std::string_view s) {
  const auto at = [](size_t i, const std::string& what) {
    return "byte " + std::to_string(i) + ": " + what;
  };
  for (size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<uint8_t>(s[i]);
    if (b == '\r' || b == '\n' || b == '\b' || b >= 0x20) {
      if (b == 0x7F) return at(i, "DEL");
      continue;
    }
    if (b != 0x1B) return at(i, "control byte " + std::to_string(b));
    if (i + 1 >= s.size() || s[i + 1] != '[') return at(i, "ESC not followed by [");
    size_t j = i + 2;
    std::string params;
    while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';' || s[j] == '?')) {
      params += s[j++];
    }
    if (j >= s.size()) return at(i, "unfinished sequence");
    const char final = s[j];
    const std::string sequence = "ESC[" + params + final;
    std::vector<std::string> numbers;
    std::stringstream split(params);
    for (std::string p; std::getline(split, p, ';');) numbers.push_back(p);
    // getline yields nothing after a final semicolon. "1;2;" has three parameters, and without
    // this it would pass as a cursor position with two.
    if (!params.empty() && params.back() == ';') numbers.push_back("");
    const auto plainNumbers = [&] {
      for (const std::string& n : numbers) {
        if (n.find('?') != std::string::npos) return false;
      }
      return true;
    };
    bool ok = false;
    switch (final) {
      case 'm':
        ok = plainNumbers();
        for (const std::string& n : numbers) {
          const int v = n.empty() ? 0 : std::stoi(n);
          ok = ok && (v == 0 || v == 1 || v == 5 || (v >= 30 && v <= 37) || (v >= 40 && v <= 47));
        }
        break;
      case 'H':
        ok = plainNumbers() && numbers.size() <= 2;
        break;
      case 'A':
      case 'B':
      case 'C':
      case 'D':
        ok = plainNumbers() && numbers.size() <= 1;
        break;
      case 'J':
        // Compared as text, so ESC[J and ESC[0J are refused along with the other erase forms.
        ok = params == "2";
        break;
      case 'h':
      case 'l':
        ok = params == "?25";
        break;
      default:
        break;
    }
    if (!ok) return at(i, "not for an ANSI-BBS terminal: " + sequence);
    i = j;
  }
  return {};
}

}  // namespace door_test

namespace door_test {

namespace {
// ANSI colour numbers and VGA colour numbers map onto each other (red and blue swap places).
constexpr int kAnsiVga[8] = {0, 4, 2, 6, 1, 5, 3, 7};
}  // namespace

BbsTerminal::BbsTerminal(Wrap wrap) : wrap_(wrap) {}

// Gives all 80 cells, trailing blanks included. The row is not checked and must be 0 to 24.
std::string BbsTerminal::RowText(int row) const {
  std::string s;
  for (const Cell& c : cells_[row]) s.push_back(static_cast<char>(c.character));
  return s;
}

// Moves down without touching the column. On the bottom row the screen shifts up instead, and the
// new row takes the current colours without the bold brightening.
void BbsTerminal::LineFeed() {
  if (row_ < kRows - 1) {
    ++row_;
    return;
  }
  ++scrolls_;
  for (int y = 0; y + 1 < kRows; ++y) {
    for (int x = 0; x < kColumns; ++x) cells_[y][x] = cells_[y + 1][x];
  }
  for (Cell& c : cells_[kRows - 1]) c = Cell{' ', ink_, paper_};
}

void BbsTerminal::Put(uint8_t c) {
  // A deferred wrap is carried out only when another character comes; a CR, LF, BS, cursor move or
  // erase before that cancels it.
  if (pendingWrap_) {
    pendingWrap_ = false;
    column_ = 0;
    LineFeed();
  }
  // Bold is added as the cell is written: ESC[1;34m sets ink 1, and the cell gets 9. Keeping it
  // out of ink_ lets a later colour change stay bright.
  cells_[row_][column_] = {c, ink_ + (bold_ ? 8 : 0), paper_};
  if (column_ < kColumns - 1) {
    ++column_;
  } else if (wrap_ == Wrap::Immediate) {
    column_ = 0;
    LineFeed();
  } else {
    pendingWrap_ = true;
  }
}

// Parameters apply from left to right, so "1;0" ends with bold off. Values not handled here, such
// as 5 for blink, change nothing.
void BbsTerminal::Sgr(const std::vector<int>& parameters) {
  for (int p : parameters) {
    if (p == 0) {
      ink_ = 7, paper_ = 0, bold_ = false;
    } else if (p == 1) {
      bold_ = true;
    } else if (p >= 30 && p <= 37) {
      ink_ = kAnsiVga[p - 30];
    } else if (p >= 40 && p <= 47) {
      paper_ = kAnsiVga[p - 40];
    }
  }
}

// Position, colours and a pending wrap carry over between calls, but a half-received sequence does
// not: each must lie within one call.
void BbsTerminal::Feed(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<uint8_t>(s[i]);
    if (b == '\r') {
      column_ = 0, pendingWrap_ = false;
    } else if (b == '\n') {
      pendingWrap_ = false;
      LineFeed();
    } else if (b == '\b') {
      if (column_ > 0) --column_;
      pendingWrap_ = false;
    } else if (b == 0x1B && i + 1 < s.size() && s[i + 1] == '[') {
      size_t j = i + 2;
      std::string params;
      while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';' || s[j] == '?')) {
        params += s[j++];
      }
      if (j >= s.size()) return;
      std::vector<int> n;
      if (params.empty() || params[0] != '?') {
        std::stringstream split(params);
        for (std::string p; std::getline(split, p, ';');) n.push_back(p.empty() ? 0 : std::stoi(p));
      }
      // A missing or zero count means 1, so ESC[A and ESC[0A both move up one row.
      const int first = n.empty() || n[0] == 0 ? 1 : n[0];
      switch (s[j]) {
        case 'H':
          // Positions count from 1 on the wire and from 0 here: ESC[12;40H goes to row 11, column
          // 39. Values beyond the screen stop at its edge.
          row_ = std::clamp(first, 1, kRows) - 1;
          column_ = std::clamp(n.size() > 1 && n[1] > 0 ? n[1] : 1, 1, kColumns) - 1;
          pendingWrap_ = false;
          break;
        case 'A':
          row_ = std::max(0, row_ - first), pendingWrap_ = false;
          break;
        case 'B':
          row_ = std::min(kRows - 1, row_ + first), pendingWrap_ = false;
          break;
        case 'C':
          column_ = std::min(kColumns - 1, column_ + first), pendingWrap_ = false;
          break;
        case 'D':
          column_ = std::max(0, column_ - first), pendingWrap_ = false;
          break;
        case 'J':
          for (auto& row : cells_) {
            for (Cell& c : row) c = Cell{' ', ink_, paper_};
          }
          // ANSI.SYS homes the cursor; VT100 leaves it.
          if (wrap_ == Wrap::Immediate) row_ = column_ = 0;
          pendingWrap_ = false;
          break;
        case 'm':
          Sgr(n.empty() ? std::vector<int>{0} : n);
          break;
        default:
          break;
      }
      i = j;
    } else if (b >= 0x20 || b == 0) {
      if (b != 0) Put(b);
    }
  }
}

}  // namespace door_test
