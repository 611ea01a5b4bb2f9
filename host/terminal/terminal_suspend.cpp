// The terminal session's signals: the run ended by a terminating one, a resize, and job control
// (Ctrl-Z or SIGTSTP stops the job with the terminal as the shell expects it; SIGCONT takes it
// back).

#include <signal.h>

#include <cstring>
#include <string>

#include "host/terminal/terminal_session.h"

namespace host::terminal {

bool TerminalSession::CanSuspend() const {
  return signals_ != nullptr && !options_.ansiBbs && tty_.IsTerminal();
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
    repaint_ = true;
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
    repaint_ = true;
  } else if (signal == SIGTSTP) {
    Suspend();
  } else if (signal == SIGCONT) {
    Resume();
  }
}

}  // namespace host::terminal
