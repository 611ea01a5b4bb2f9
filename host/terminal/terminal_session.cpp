#include "host/terminal/terminal_session.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pc/vga/input_status.h"

namespace host::terminal {

namespace {

constexpr int kHangUpExitCode = 128 + SIGHUP;

pc::Nanos Monotonic() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<pc::Nanos>(ts.tv_sec) * 1'000'000'000ull + static_cast<pc::Nanos>(ts.tv_nsec);
}

std::string_view Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string_view(v) : std::string_view();
}

}  // namespace

RendererOptions ChooseRendererOptions(const TerminalOptions& options) {
  RendererOptions r;
  const std::string_view term = options.term ? std::string_view(*options.term) : Env("TERM");
  r.colours = options.colours.value_or(DetectColourMode(term, Env("COLORTERM"), Env("NO_COLOR")));
  r.charset = options.charset;
  // GNU screen does not erase in the current background; tmux (which may call itself screen)
  // does.
  const bool gnuScreen = term.rfind("screen", 0) == 0 && std::getenv("TMUX") == nullptr;
  r.eraseCharacters = options.eraseCharacters.value_or(!gnuScreen);
  r.insertDelete = options.insertDelete;
  r.scrollRegion = options.scrollRegion;
  if (options.ansiBbs) {
    r.eraseCharacters = r.insertDelete = r.scrollRegion = r.cursorShape = false;
    r.autowrap = true;
  }
  return r;
}

TerminalSession::TerminalSession(const TerminalOptions& options)
    : options_(options),
      tty_(options.inputFd, options.outputFd),
      renderer_(ChooseRendererOptions(options)),
      parser_(options.charset),
      epoch_(Monotonic()) {
  // A BBS caller's terminal is 80x25 by definition (the renderer's default size).
  if (!options.ansiBbs) {
    int columns = 0, rows = 0;
    tty_.Size(columns, rows);
    renderer_.SetTerminalSize(columns, rows);
  }
  frame_.reserve(16384);
}

TerminalSession::~TerminalSession() { Finish(false); }

void TerminalSession::Start() {
  if (options_.handleSignals) signals_ = std::make_unique<SignalWatch>(tty_);
  tty_.EnterRaw();
  UpdateEmergency();
}

void TerminalSession::ObserveConsole(pc::ConsoleHooks& hooks) {
  hooks.writeObservers.push_back([this](std::string_view text) { ConsoleWrite(text); });
}

void TerminalSession::Attach(pc::Machine& machine) { machine_ = &machine; }

pc::Nanos TerminalSession::Now() { return Monotonic() - epoch_; }

void TerminalSession::Send(std::string_view bytes) {
  if (outputGone_ || !tty_.Write(bytes)) {
    outputGone_ = true;
    shutDown_ = true;
    throw pc::Shutdown("the terminal has gone away", kHangUpExitCode);
  }
  bytesSent_ += bytes.size();
}

void TerminalSession::ConsoleWrite(std::string_view cp437) {
  if (phase_ != Phase::Console || !machine_ || machine_->ModeSets() > 0) return;
  // The console's own teletype rules: CR, LF and BS move, BEL is the speaker's, every other byte
  // is a glyph, and the line wraps after column 80.
  std::string out;
  const GlyphTable& glyphs = renderer_.Glyphs();
  for (char ch : cp437) {
    const uint8_t c = static_cast<uint8_t>(ch);
    switch (c) {
      case '\r':
        out.push_back('\r');
        consoleColumn_ = 0;
        break;
      case '\n':
        out.push_back('\n');
        consoleLineUsed_ = consoleColumn_ > 0;
        break;
      case '\b':
        if (consoleColumn_ > 0) {
          out.push_back('\b');
          --consoleColumn_;
        }
        break;
      case 0x07:
        break;
      default:
        glyphs.Append(out, c);
        consoleLineUsed_ = true;
        if (++consoleColumn_ == Renderer::kColumns) {
          out.append("\r\n", 2);
          consoleColumn_ = 0;
          consoleLineUsed_ = false;
        }
    }
  }
  if (!out.empty()) Send(out);
}

std::string TerminalSession::ScreenModesOn() const {
  if (options_.ansiBbs) return "\x1b[?25l";
  // Alternate screen, autowrap off (writing the last column must not scroll), cursor hidden
  // until a picture shows it.
  std::string s = "\x1b[?1049h\x1b[?7l\x1b[?25l";
  if (options_.mouse) s += "\x1b[?1000h\x1b[?1003h\x1b[?1006h";
  if (keyboardProtocol_) s += "\x1b[>1u";
  return s;
}

std::string TerminalSession::ScreenModesOff() const {
  if (options_.ansiBbs) return "\x1b[0m\x1b[?25h";
  std::string s = "\x1b[0m";
  if (keyboardProtocol_) s += "\x1b[<u";
  if (options_.mouse) s += "\x1b[?1006l\x1b[?1003l\x1b[?1000l";
  s += "\x1b[r\x1b[0 q\x1b[?7h\x1b[?25h\x1b[?1049l";
  return s;
}

void TerminalSession::UpdateEmergency() {
  if (signals_) signals_->SetEmergencySequence(phase_ == Phase::Screen ? ScreenModesOff() : "");
}

void TerminalSession::EnterScreen() {
  std::string s = ScreenModesOn();
  if (options_.queryKeyboard && !options_.ansiBbs && !keyboardProtocol_) {
    // The kitty keyboard query, then primary device attributes, which every terminal answers:
    // an answer to the first before the second means the protocol is there.
    s += "\x1b[?u\x1b[c";
    keyboardQueried_ = true;
  }
  phase_ = Phase::Screen;
  UpdateEmergency();
  renderer_.Invalidate();
  dirty_ = true;
  anyFrame_ = false;
  Send(s);
}

void TerminalSession::Finish(bool printFinalPicture) noexcept {
  if (phase_ == Phase::Finished) return;
  try {
    std::string out;
    if (phase_ == Phase::Screen) out += ScreenModesOff();
    if (printFinalPicture && machine_ && machine_->ModeSets() > 0) {
      if (consoleColumn_ > 0 || consoleLineUsed_) out += "\r\n";
      renderer_.AppendPrinted(machine_->Snapshot(), out);
    }
    phase_ = Phase::Finished;
    if (!outputGone_ && !out.empty()) tty_.Write(out);
  } catch (...) {
    phase_ = Phase::Finished;
  }
  tty_.Restore();
  signals_.reset();
}

bool TerminalSession::DeliverKeys() {
  if (!machine_) return false;
  bool delivered = false;
  pc::Keyboard& keyboard = machine_->Keys();
  while (!keys_.empty() && keyboard.Size() < pc::Keyboard::kCapacity) {
    keyboard.Push(keys_.front());
    keys_.pop_front();
    delivered = true;
  }
  return delivered;
}

bool TerminalSession::InputBlocked() const {
  return phase_ == Phase::Screen && renderer_.TooSmall();
}

bool TerminalSession::CanSuspend() const {
  return signals_ != nullptr && !options_.ansiBbs && tty_.IsTerminal();
}

void TerminalSession::HandleEvents() {
  for (const InputEvent& e : events_) {
    switch (e.kind) {
      case InputEvent::Kind::Suspend:
        if (CanSuspend()) {
          Suspend();
          break;
        }
        [[fallthrough]];  // no job control here: Ctrl-Z is a key like any other
      case InputEvent::Kind::Key:
        if (!InputBlocked() && keys_.size() < kMaxQueuedKeys) keys_.push_back(e.key);
        break;
      case InputEvent::Kind::Mouse: {
        if (!options_.mouse || !machine_ || InputBlocked()) break;
        if (e.mouse.wheel != 0) break;
        if (haveMousePosition_) {
          const int dx = e.mouse.column - mouseColumn_, dy = e.mouse.row - mouseRow_;
          if (dx != 0 || dy != 0) {
            machine_->Mouse().MoveCells(dx, dy);
            inputArrived_ = true;
          }
        }
        haveMousePosition_ = true;
        mouseColumn_ = e.mouse.column;
        mouseRow_ = e.mouse.row;
        if (e.mouse.buttons != mouseButtons_) {
          mouseButtons_ = e.mouse.buttons;
          machine_->Mouse().SetButtons(mouseButtons_);
          inputArrived_ = true;
        }
        break;
      }
      case InputEvent::Kind::KeyboardProtocol:
        if (keyboardQueried_ && !keyboardProtocol_ && phase_ == Phase::Screen) {
          keyboardProtocol_ = true;
          UpdateEmergency();
          Send("\x1b[>1u");  // disambiguate escape codes: Esc, Alt and Ctrl keys as CSI u
        }
        keyboardQueried_ = false;
        break;
      case InputEvent::Kind::DeviceAttributes:
        keyboardQueried_ = false;
        break;
    }
  }
  events_.clear();
}

void TerminalSession::ReadInput(pc::Nanos now) {
  char buffer[4096];
  const ssize_t n = read(tty_.InputFd(), buffer, sizeof buffer);
  if (n > 0) {
    parser_.Feed(std::string_view(buffer, static_cast<size_t>(n)), now, events_);
    HandleEvents();
    return;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
  // End of input, or the terminal hung up (EIO): the user is gone.
  shutDown_ = true;
  throw pc::Shutdown("the terminal's input has ended", kHangUpExitCode);
}

void TerminalSession::Suspend() {
  // The terminal as the shell expects it: normal screen, cursor shown, settings as found.
  if (phase_ == Phase::Screen && !outputGone_) tty_.Write(ScreenModesOff());
  tty_.Restore();
  suspended_ = true;
  signals_->StopJob();
  Resume();
  // The continue signal that woke the job has been answered; others that came meanwhile (a
  // resize, a hang-up) are handled now.
  while (const int signal = signals_->Next()) {
    if (signal != SIGCONT) HandleSignal(signal);
  }
}

void TerminalSession::Resume() {
  // Back from a stop: the shell may have changed the settings and drawn over the screen, and the
  // terminal may have been resized meanwhile.
  tty_.EnterRaw();
  if (!options_.ansiBbs) {
    int columns = 0, rows = 0;
    tty_.Size(columns, rows);
    renderer_.SetTerminalSize(columns, rows);
  }
  if (phase_ == Phase::Screen) {
    if (suspended_) Send(ScreenModesOn());
    renderer_.Invalidate();
    dirty_ = true;
    anyFrame_ = false;
  }
  suspended_ = false;
}

void TerminalSession::HandleSignal(int signal) {
  if (SignalWatch::IsTerminating(signal)) {
    shutDown_ = true;
    throw pc::Shutdown(std::string("ended by signal ") + strsignal(signal), 128 + signal);
  }
  if (signal == SIGWINCH && !options_.ansiBbs) {
    int columns = 0, rows = 0;
    tty_.Size(columns, rows);
    renderer_.SetTerminalSize(columns, rows);
    dirty_ = true;
    anyFrame_ = false;
  } else if (signal == SIGTSTP) {
    Suspend();
  } else if (signal == SIGCONT) {
    Resume();
  }
}

void TerminalSession::Present(pc::Nanos now) {
  if (!dirty_ && now < nextLook_) return;
  constexpr pc::Nanos kFrame = pc::vga::FrameTiming::kFrame;
  if (anyFrame_ && now < lastFrame_ + kFrame) {
    nextLook_ = lastFrame_ + kFrame;  // at most one frame per display frame
    dirty_ = true;
    return;
  }
  const pc::Picture picture = machine_->Snapshot();
  frame_.clear();
  renderer_.Render(picture, frame_);
  dirty_ = false;
  // Characters blink with a 32-frame period: look again when the phase flips, if that shows.
  nextLook_ = renderer_.DependsOnBlink() ? (picture.frame / 16 + 1) * 16 * kFrame : pc::kForever;
  if (frame_.empty()) return;
  Send(frame_);
  lastFrame_ = now;
  anyFrame_ = true;
  ++framesSent_;
}

void TerminalSession::WaitUntil(pc::Nanos deadline, bool wakeOnInput) {
  if (phase_ == Phase::Finished) throw pc::Shutdown("the terminal session has ended", 1);
  if (phase_ == Phase::Console && machine_ && machine_->ModeSets() > 0) EnterScreen();
  dirty_ = true;
  inputArrived_ = false;
  for (;;) {
    if (DeliverKeys()) inputArrived_ = true;
    if (wakeOnInput && inputArrived_) return;
    const pc::Nanos now = Now();
    if (phase_ == Phase::Screen) Present(now);
    if (now >= deadline) return;

    const pc::Nanos wake = std::min({deadline, nextLook_, parser_.Deadline()});
    timespec timeout{};
    timespec* timeoutPointer = nullptr;
    if (wake != pc::kForever) {
      const pc::Nanos wait = wake > now ? wake - now : 0;
      timeout.tv_sec = static_cast<time_t>(wait / 1'000'000'000ull);
      timeout.tv_nsec = static_cast<long>(wait % 1'000'000'000ull);
      timeoutPointer = &timeout;
    }
    pollfd fds[2] = {{tty_.InputFd(), POLLIN, 0}, {signals_ ? signals_->Fd() : -1, POLLIN, 0}};
    const int ready = ppoll(fds, signals_ ? 2 : 1, timeoutPointer, nullptr);
    ++wakeups_;
    if (ready < 0) {
      if (errno == EINTR) continue;
      shutDown_ = true;
      throw pc::Shutdown(std::string("cannot wait for the terminal: ") + strerror(errno), 1);
    }
    if (signals_ && (fds[1].revents & POLLIN)) {
      while (const int signal = signals_->Next()) HandleSignal(signal);
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) ReadInput(Now());
    if (fds[0].revents & POLLNVAL) {
      shutDown_ = true;
      throw pc::Shutdown("the terminal's input is closed", kHangUpExitCode);
    }
    parser_.Expire(Now(), events_);
    HandleEvents();
  }
}

}  // namespace host::terminal
