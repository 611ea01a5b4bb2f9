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
}

void TerminalSession::Attach(pc::Machine& machine) { machine_ = &machine; }

pc::Nanos TerminalSession::Now() { return port_.Now() - epoch_ - lateWake_.Lag(); }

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
        ++consoleLines_;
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
          ++consoleLines_;
        }
    }
  }
  if (out.empty()) return;
  // What was written is in the terminal's own colours (every redraw ends with the pen reset): if
  // the lines have been recoloured, the next look redraws them all.
  if (!consoleInks_.empty()) consoleInks_.assign(1, kUnknownColour);
  Send(out);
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
  pacer_.Repaint();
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
    pacer_.Repaint();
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
    pacer_.Repaint();
  } else if (signal == SIGTSTP) {
    Suspend();
  } else if (signal == SIGCONT) {
    Resume();
  }
}

void TerminalSession::Look(pc::Nanos now) {
  if (!machine_ || phase_ == Phase::Finished) return;
  pacer_.LookAt(
      now, [this] { return machine_->Snapshot(); },
      [this](const pc::Picture& frame) {
        if (phase_ == Phase::Screen) {
          PresentScreen(frame);
        } else {
          PresentConsole(frame);
        }
      });
}

void TerminalSession::PresentScreen(const pc::Picture& frame) {
  if (options_.frameRoom && !options_.frameRoom()) {
    // No room on the link: this frame is skipped, and the next display frame looks again.
    pacer_.Showing({.characterBlink = renderer_.DependsOnBlink(), .cursorBlink = false});
    pacer_.Repaint();
    return;
  }
  frame_.clear();
  renderer_.Render(frame, frame_);
  // The terminal blinks its cursor itself: only the characters' blink phase shows.
  pacer_.Showing({.characterBlink = renderer_.DependsOnBlink(), .cursorBlink = false});
  if (frame_.empty()) return;
  Send(frame_);
  ++framesSent_;
}

void TerminalSession::PresentConsole(const pc::Picture& frame) {
  pacer_.Showing({});
  if (outputGone_ || !frame.displayOn) return;
  // Only lines the terminal still shows whole and in place can be redrawn: at least 80 columns
  // (no wrapping of their own), no more lines than it has rows. Mono terminals keep their own
  // colours: a fade in bold and plain would not read as one.
  int columns = 0, rows = 0;
  tty_.Size(columns, rows);
  const ColourMapper& colours = renderer_.Colours();
  if (columns < Renderer::kColumns || colours.Mode() == ColourMode::Monochrome) return;
  const int last = std::clamp(frame.cursor.row, 0, Renderer::kRows - 1);
  const int count = std::min({consoleLines_, last + 1, std::max(rows, 1)});
  const int first = last - count + 1;

  // Ink of each cell as this terminal shows it; all in the standard palette's colours means the
  // terminal's own colours are right.
  std::vector<uint32_t> inks;
  inks.reserve(static_cast<size_t>(count) * Renderer::kColumns);
  bool standard = true;
  for (int y = first; y <= last; ++y) {
    for (int x = 0; x < Renderer::kColumns; ++x) {
      const pc::PictureCell& cell = frame.At(x, y);
      bool visible = true;
      inks.push_back(colours.Map(cell.foreground, cell.background, visible).ink);
      standard = standard && cell.foreground == VgaRgb(cell.attribute & 0x0F);
    }
  }
  if (standard && consoleInks_.empty()) return;
  if (standard) inks.clear();
  if (inks == consoleInks_) return;

  // Up to the first line, each line redrawn as far as its last glyph, back to where the console
  // left the cursor. Blanks keep the terminal's background.
  std::string out = "\r";
  if (count > 1) {
    out += "\x1b[";
    AppendDecimal(out, static_cast<unsigned>(count - 1));
    out += 'A';
  }
  Pen pen{kUnknownColour, kUnknownColour};
  const GlyphTable& glyphs = renderer_.Glyphs();
  for (int y = first; y <= last; ++y) {
    int end = Renderer::kColumns;
    while (end > 0 && IsBlankGlyph(frame.At(end - 1, y).character)) --end;
    for (int x = 0; x < end; ++x) {
      const pc::PictureCell& cell = frame.At(x, y);
      const size_t at =
          static_cast<size_t>(y - first) * Renderer::kColumns + static_cast<size_t>(x);
      const uint32_t ink = inks.empty() ? kDefaultColour : inks[at];
      if (!IsBlankGlyph(cell.character)) colours.Transition(out, pen, {ink, kDefaultColour});
      glyphs.Append(out, cell.character);
    }
    out += y < last ? "\r\n" : "\r";
  }
  colours.Transition(out, pen, {kDefaultColour, kDefaultColour});
  if (consoleColumn_ > 0) {
    out += "\x1b[";
    AppendDecimal(out, static_cast<unsigned>(consoleColumn_));
    out += 'C';
  }
  consoleInks_ = std::move(inks);
  Send(out);
}

void TerminalSession::WaitUntil(pc::Nanos deadline, bool wakeOnInput) {
  if (phase_ == Phase::Finished) throw pc::Shutdown("the terminal session has ended", 1);
  if (phase_ == Phase::Console && machine_ && machine_->ModeSets() > 0) EnterScreen();
  pacer_.ProgramRan();
  inputArrived_ = false;
  for (;;) {
    if (DeliverKeys()) inputArrived_ = true;
    if (wakeOnInput && inputArrived_) {
      lateWake_.Clear();
      return;
    }
    // A late wake-up (the sleep overshot, or writing the last frame took the time) counts as on
    // time, so that the program neither misses the retrace it polls for nor stretches its steps.
    pc::Nanos now = lateWake_.Woke(deadline, Now());
    // The machine is idle here: the state the program left is the state at `now`, even when the
    // deadline has passed (the frame boundary it waited for lies inside this wait).
    Look(now);
    if (now >= deadline) {
      // Writing the frame is the host's time, not the program's: a wait that ends at a retrace's
      // start must not return after its 64 us are over, or the program waits a frame more.
      lateWake_.Woke(deadline, Now());
      return;
    }

    const pc::Nanos wake = std::min({deadline, pacer_.NextLook(now), parser_.Deadline()});
    now = lateWake_.Sleep(Now(), wake);  // the look may have taken a while
    std::optional<pc::Nanos> timeout;
    if (wake != pc::kForever) timeout = wake > now ? wake - now : 0;
    pollfd fds[2] = {{tty_.InputFd(), POLLIN, 0}, {signals_ ? signals_->Fd() : -1, POLLIN, 0}};
    const int ready = port_.Poll(fds, signals_ ? 2 : 1, timeout);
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
