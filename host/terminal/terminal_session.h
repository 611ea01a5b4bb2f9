#pragma once
// One run of the program in a terminal: the terminal device and its signals, as the port of the
// paced clock. While the program waits, input is read and parsed into BIOS keys and mouse motion
// and signals are handled; frames the pacer forms are sent as far as they changed. Before the
// first mode set the console's lines are plain lines (ConsoleLines); from then on the screen is
// drawn on the alternate screen. A program that only waits for a key sleeps in poll() without a
// timeout.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/pacing/paced_clock.h"
#include "host/terminal/console_lines.h"
#include "host/terminal/input_parser.h"
#include "host/terminal/machine_input.h"
#include "host/terminal/renderer.h"
#include "host/terminal/terminal_host.h"
#include "host/terminal/tty.h"
#include "host/terminal/wait_port.h"
#include "pc/clock.h"
#include "pc/machine.h"

namespace host::terminal {

// Renderer settings for these options and this environment (TERM, COLORTERM, NO_COLOR).
RendererOptions ChooseRendererOptions(const TerminalOptions& options);

class TerminalSession final : public pacing::ClockPort {
 public:
  // `port` (not owned; by default the system's) passes the time and waits. The session is the
  // port of the paced clock that drives the machine.
  explicit TerminalSession(const TerminalOptions& options, WaitPort* port = nullptr);
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
  ~TerminalSession() override;  // restores the terminal if Finish did not

  // Raw mode and signal handlers. Prints nothing.
  void Start();
  // Adds the session's observer to the hooks of the machine to be made: its console is shown as
  // lines until the first mode set. The machine must not outlive the session.
  void ObserveConsole(pc::ConsoleHooks& hooks);
  // The machine whose keys, mouse and picture the session handles.
  void Attach(pc::Machine& machine);
  // Ends the run: leaves the alternate screen, prints the final picture when asked to (and the
  // program got as far as setting a mode), restores the terminal. Never throws.
  void Finish(bool printFinalPicture) noexcept;

  // The clock's port. Host time: nanoseconds since the session was made.
  pc::Nanos Now() override;
  // Throws pc::Shutdown once finished; switches to the screen at the first wait after a mode set.
  void Waiting() override;
  // Reads input and handles signals until `until` or until input was delivered; a signal that
  // ends the run, a hang-up or an unusable terminal throws pc::Shutdown.
  bool Wait(pc::Nanos until, bool precise) override;
  pacing::FramePacer::Phases Present(const pc::Picture& frame) override;
  bool TakeRepaint() override { return std::exchange(repaint_, false); }

  // Frames sent with anything in them, for tests.
  uint64_t FramesSent() const { return framesSent_; }
  bool KeyboardProtocol() const { return keyboardProtocol_; }
  // Whether the session ended the run itself (signal, hang-up) by throwing pc::Shutdown.
  bool ShutDown() const { return shutDown_; }

 private:
  enum class Phase { Console, Screen, Finished };

  void ConsoleWrite(std::string_view cp437);
  // The program throws away what was typed ahead: so does the session, with what it has not
  // read from the terminal yet.
  void DiscardTypeAhead();
  void EnterScreen();
  std::string ScreenModesOn() const;
  std::string ScreenModesOff() const;
  void UpdateEmergency();
  void Send(std::string_view bytes);
  pacing::FramePacer::Phases PresentScreen(const pc::Picture& frame);
  // One poll of the terminal and the signals for at most `timeout` (nullopt: no limit).
  void PollOnce(std::optional<pc::Nanos> timeout);
  void ReadInput(pc::Nanos now);
  void HandleEvents();
  void HandleSignal(int signal);
  // Keys and mouse are dropped while the terminal is too small to show the screen: the user
  // cannot see what they would do.
  bool InputBlocked() const;
  bool CanSuspend() const;
  void Suspend();
  void Resume();

  TerminalOptions options_;
  Tty tty_;
  std::unique_ptr<SignalWatch> signals_;
  Renderer renderer_;
  InputParser parser_;
  pc::Machine* machine_ = nullptr;
  Phase phase_ = Phase::Console;
  SystemWaitPort systemPort_;
  WaitPort& port_;
  pc::Nanos epoch_ = 0;  // port time at construction

  ConsoleLines console_;  // the console phase's lines

  // Presenting.
  std::string frame_;
  bool repaint_ = false;       // a new frame is wanted although the program did not run
  bool frameSkipped_ = false;  // the last frame found no room on the link (frameRoom)

  // Input.
  std::vector<InputEvent> events_;
  MachineInput input_;
  bool keyboardQueried_ = false, keyboardProtocol_ = false;

  bool outputGone_ = false;
  bool shutDown_ = false;
  bool suspended_ = false;
  uint64_t framesSent_ = 0;
};

}  // namespace host::terminal
