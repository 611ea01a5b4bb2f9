#pragma once
// One run of the program in a terminal: the real clock and event loop behind pc::Clock. The
// program's waits are where everything happens: input is read and parsed into BIOS keys and
// mouse motion, signals are handled, and the picture is presented as the frame pacer forms it
// (as the display would show it at that frame, at most once per display frame), sending only
// what changed. Before the first mode set the console's lines are plain lines; when the program
// changes their colours (the start-up fade) they are redrawn in them. A program that only waits
// for a key sleeps in poll() without a timeout.
//
// Machine time is the monotonic clock, except that a wait which ended late returns as if on time:
// the program that waited for a 64 us retrace must find it still there, or it loses a frame. The
// lateness so taken up is given back (time jumps ahead) when a wait ends on input.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host/pacing/frame_pacer.h"
#include "host/pacing/late_wake.h"
#include "host/terminal/input_parser.h"
#include "host/terminal/renderer.h"
#include "host/terminal/terminal_host.h"
#include "host/terminal/tty.h"
#include "host/terminal/wait_port.h"
#include "pc/clock.h"
#include "pc/machine.h"

namespace host::terminal {

// Renderer settings for these options and this environment (TERM, COLORTERM, NO_COLOR).
RendererOptions ChooseRendererOptions(const TerminalOptions& options);

class TerminalSession : public pc::Clock {
 public:
  static constexpr size_t kMaxQueuedKeys = 4096;

  // `port` (not owned; by default the system's) passes the time and waits.
  explicit TerminalSession(const TerminalOptions& options, WaitPort* port = nullptr);
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
  ~TerminalSession() override;  // restores the terminal if Finish did not

  // Raw mode and signal handlers. Prints nothing.
  void Start();
  // Adds the session's observer to the hooks of the machine to be made: its console is shown as
  // lines until the first mode set. The machine must not outlive the session.
  void ObserveConsole(pc::ConsoleHooks& hooks);
  // The machine this clock drives.
  void Attach(pc::Machine& machine);
  // Ends the run: leaves the alternate screen, prints the final picture when asked to (and the
  // program got as far as setting a mode), restores the terminal. Never throws.
  void Finish(bool printFinalPicture) noexcept;

  pc::Nanos Now() override;
  void WaitUntil(pc::Nanos deadline, bool wakeOnInput) override;
  void DiscardTypeAhead() override;

  // Counters for tests and benchmarks.
  // (Atomic so that a test may read them while the program runs on another thread.)
  uint64_t FramesSent() const { return framesSent_.load(std::memory_order_relaxed); }
  uint64_t BytesSent() const { return bytesSent_.load(std::memory_order_relaxed); }
  uint64_t Wakeups() const { return wakeups_.load(std::memory_order_relaxed); }
  bool KeyboardProtocol() const { return keyboardProtocol_; }
  // Whether the session ended the run itself (signal, hang-up) by throwing pc::Shutdown.
  bool ShutDown() const { return shutDown_; }

 private:
  enum class Phase { Console, Screen, Finished };

  void ConsoleWrite(std::string_view cp437);
  void EnterScreen();
  std::string ScreenModesOn() const;
  std::string ScreenModesOff() const;
  void UpdateEmergency();
  void Send(std::string_view bytes);
  // Takes the snapshots the pacer asks for at `now` and shows the frame they form.
  void Look(pc::Nanos now);
  void PresentScreen(const pc::Picture& frame);
  // The console's lines on the terminal in the frame's colours, once they differ from the
  // standard palette's (a palette fade before the first screen).
  void PresentConsole(const pc::Picture& frame);
  bool DeliverKeys();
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
  // How far machine time trails port time.
  pacing::LateWake lateWake_;

  // Console phase: where the terminal's cursor is on its line, as far as the console knows.
  int consoleColumn_ = 0;
  bool consoleLineUsed_ = false;

  // Console phase: lines the console has begun on the terminal (the cursor's line is the last),
  // and the inks they were last drawn in (empty: the terminal's own colours).
  int consoleLines_ = 1;
  std::vector<uint32_t> consoleInks_;

  // Presenting.
  pacing::FramePacer pacer_;
  std::string frame_;

  // Input.
  std::vector<InputEvent> events_;
  std::deque<pc::BiosKey> keys_;  // keys not yet taken by the BIOS buffer
  bool inputArrived_ = false;
  bool haveMousePosition_ = false;
  int mouseColumn_ = 0, mouseRow_ = 0;
  uint8_t mouseButtons_ = 0;
  bool keyboardQueried_ = false, keyboardProtocol_ = false;

  bool outputGone_ = false;
  bool shutDown_ = false;
  bool suspended_ = false;
  std::atomic<uint64_t> framesSent_{0}, bytesSent_{0}, wakeups_{0};
};

}  // namespace host::terminal
