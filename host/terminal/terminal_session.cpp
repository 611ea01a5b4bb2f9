#include "host/terminal/terminal_session.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace host::terminal {

namespace {

constexpr int kHangUpExitCode = 128 + SIGHUP;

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
  if (!options.cursorShape) r.cursorShape = false;
  return r;
}

TerminalSession::TerminalSession(const TerminalOptions& options, WaitPort* port)
    : options_(options),
      tty_(options.inputFd, options.outputFd),
      renderer_(ChooseRendererOptions(options)),
      parser_(options.charset),
      port_(port ? *port : systemPort_),
      epoch_(port_.Now()) {
  if (options.sizeFd >= 0) tty_.SetSizeFd(options.sizeFd);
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
  hooks.typeAheadDiscarded.push_back([this] { DiscardTypeAhead(); });
}

void TerminalSession::Attach(pc::Machine& machine) {
  machine_ = &machine;
  input_.Attach(machine);
}

pc::Nanos TerminalSession::Now() { return port_.Now() - epoch_; }

void TerminalSession::Send(std::string_view bytes) {
  if (outputGone_ || !tty_.Write(bytes)) {
    outputGone_ = true;
    shutDown_ = true;
    throw pc::Shutdown("the terminal has gone away", kHangUpExitCode);
  }
}

void TerminalSession::ConsoleWrite(std::string_view cp437) {
  if (phase_ != Phase::Console || !machine_ || machine_->ModeSets() > 0) return;
  const std::string out = console_.Write(cp437, renderer_.Glyphs());
  if (!out.empty()) Send(out);
}

std::string TerminalSession::ScreenModesOn() const {
  if (options_.ansiBbs) return "\x1b[?25l";
  // Alternate screen, autowrap off (writing the last column must not scroll), cursor hidden
  // until a picture shows it.
  std::string s = "\x1b[?1049h\x1b[?7l\x1b[?25l";
  s += BracketedPaste::kOn;  // a paste is text, never keys that act (see bracketed_paste.h)
  if (options_.mouse) s += "\x1b[?1000h\x1b[?1003h\x1b[?1006h";
  if (keyboardProtocol_) s += "\x1b[>1u";
  return s;
}

std::string TerminalSession::ScreenModesOff() const {
  if (options_.ansiBbs) return "\x1b[0m\x1b[?25h";
  std::string s = "\x1b[0m";
  if (keyboardProtocol_) s += "\x1b[<u";
  if (options_.mouse) s += "\x1b[?1006l\x1b[?1003l\x1b[?1000l";
  s += BracketedPaste::kOff;
  s += options_.cursorShape ? "\x1b[r\x1b[0 q" : "\x1b[r";
  s += "\x1b[?7h\x1b[?25h\x1b[?1049l";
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
  repaint_ = true;
  Send(s);
}

void TerminalSession::Finish(bool printFinalPicture) noexcept {
  if (phase_ == Phase::Finished) return;
  try {
    std::string out;
    // The last picture, when the link had no room for it: the program's last words are seen.
    if (phase_ == Phase::Screen && frameSkipped_ && machine_) {
      renderer_.Render(machine_->Snapshot(), out);
    }
    if (phase_ == Phase::Screen) out += ScreenModesOff();
    if (printFinalPicture && machine_ && machine_->ModeSets() > 0) {
      if (console_.LineBegun()) out += "\r\n";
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

void TerminalSession::DiscardTypeAhead() {
  // What the terminal has sent and the session has not read yet was typed ahead as well (on the
  // PC it would be in the buffer by now): it is read first, so that it goes too.
  for (int reads = 0; reads < 16 && phase_ != Phase::Finished; ++reads) {
    pollfd fd{tty_.InputFd(), POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0 || !(fd.revents & (POLLIN | POLLHUP | POLLERR))) break;
    ReadInput(Now());
  }
  input_.DiscardQueued();
  parser_.DiscardPending();
}

bool TerminalSession::InputBlocked() const {
  return phase_ == Phase::Screen && renderer_.TooSmall();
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
        if (!InputBlocked()) input_.Key(e.key);
        break;
      case InputEvent::Kind::Mouse:
        if (options_.mouse && !InputBlocked()) input_.Mouse(e.mouse);
        break;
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

pacing::FramePacer::Phases TerminalSession::Present(const pc::Picture& frame) {
  if (phase_ == Phase::Screen) return PresentScreen(frame);
  // The console's lines in the frame's colours, once they differ from the standard palette's.
  if (phase_ == Phase::Console && !outputGone_) {
    int columns = 0, rows = 0;
    tty_.Size(columns, rows);
    const std::string out =
        console_.Recolour(frame, columns, rows, renderer_.Colours(), renderer_.Glyphs());
    if (!out.empty()) Send(out);
  }
  return {};
}

pacing::FramePacer::Phases TerminalSession::PresentScreen(const pc::Picture& frame) {
  if (options_.frameRoom && !options_.frameRoom()) {
    // No room on the link: the frame is skipped, and the repaint asked for looks again at the
    // next display frame; the renderer still holds what the terminal last got.
    repaint_ = true;
    frameSkipped_ = true;
    return {.characterBlink = renderer_.DependsOnBlink(), .cursorBlink = false};
  }
  frameSkipped_ = false;
  frame_.clear();
  renderer_.Render(frame, frame_);
  if (!frame_.empty()) {
    Send(frame_);
    ++framesSent_;
  }
  // The terminal blinks its cursor itself: only the characters' blink phase shows.
  return {.characterBlink = renderer_.DependsOnBlink(), .cursorBlink = false};
}

void TerminalSession::Waiting() {
  if (phase_ == Phase::Finished) throw pc::Shutdown("the terminal session has ended", 1);
  if (phase_ == Phase::Console && machine_ && machine_->ModeSets() > 0) EnterScreen();
}

// ppoll sleeps to the nanosecond: every wait is as precise as the system makes it.
bool TerminalSession::Wait(pc::Nanos until, bool /*precise*/) {
  bool input = false, polled = false;
  for (;;) {
    input = input_.Deliver() || input;
    const pc::Nanos now = Now();
    // The terminal is polled once at least, so that with `until` past the input already there
    // is read. A repaint is the clock's to pace: the wait ends for it as for input.
    if (input || repaint_ || (now >= until && polled)) return input;
    // Until the deadline, or until the parser's wait for the rest of an escape sequence ends.
    const pc::Nanos wake = std::min(until, parser_.Deadline());
    std::optional<pc::Nanos> timeout;
    if (wake != pc::kForever) timeout = wake > now ? wake - now : 0;
    PollOnce(timeout);
    polled = true;
  }
}

void TerminalSession::PollOnce(std::optional<pc::Nanos> timeout) {
  pollfd fds[2] = {{tty_.InputFd(), POLLIN, 0}, {signals_ ? signals_->Fd() : -1, POLLIN, 0}};
  const int ready = port_.Poll(fds, signals_ ? 2 : 1, timeout);
  if (ready < 0) {
    if (errno == EINTR) return;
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

}  // namespace host::terminal
