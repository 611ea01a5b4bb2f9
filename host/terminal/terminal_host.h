#pragma once
// The terminal front end: runs the program on a virtual PC in the terminal it was started from.
// Until the program first sets a video mode its console lines are printed as ordinary lines;
// from then on the 80x25 screen is drawn on the alternate screen. When the program ends, the
// final picture (its rows above the cursor) is printed into the normal screen, as DOS left it.

#include <functional>
#include <optional>
#include <string>

#include "host/terminal/colours.h"
#include "host/terminal/glyphs.h"
#include "pc/machine.h"

namespace host::terminal {

struct TerminalOptions {
  // Report the mouse (SGR mouse with motion) to the virtual mouse driver. Off by default: motion
  // tracking takes the terminal's own selection and scrolling away.
  bool mouse = false;
  // UTF-8, or raw CP437 bytes for terminals that speak code page 437 (BBS terminals).
  Charset charset = Charset::Utf8;
  // Colours; unset: from NO_COLOR, COLORTERM and TERM.
  std::optional<ColourMode> colours;
  // The terminal's type; unset: TERM.
  std::optional<std::string> term;
  // The terminal, by default standard input and output.
  int inputFd = 0;
  int outputFd = 1;
  // Ask the terminal whether it offers the kitty keyboard protocol and use it if so. The question
  // is never waited for. Off for callers whose terminal might print it.
  bool queryKeyboard = true;
  // Sequences beyond plain VT100 cursor moves and SGR; unset: from TERM (erasing relies on the
  // terminal erasing in the current background, which GNU screen does not do).
  std::optional<bool> eraseCharacters;
  bool insertDelete = true;
  bool scrollRegion = true;
  // Catch INT, TERM, HUP, QUIT, WINCH, TSTP, CONT and the crash signals, and suspend on Ctrl-Z
  // (without it Ctrl-Z is a key). Only one session per process may do so; in-process tests switch
  // it off.
  bool handleSignals = true;
  // Print the final picture into the normal screen when the program returns.
  bool printFinalScreen = true;
  // A BBS caller's terminal (the door): ANSI-BBS only. No private modes are switched (alternate
  // screen, autowrap, mouse, keyboard protocol), cursor visibility aside; no cursor shapes,
  // erasing, inserting or scroll regions; the size is 80x25 without asking; and as such a
  // terminal wraps after the last column, the bottom-right cell is never written (it would scroll
  // the screen). Ctrl-Z is a key.
  bool ansiBbs = false;
  // Send the cursor's shape (DECSCUSR: block or underline by the editor's mode).
  bool cursorShape = true;
  // Where the terminal's size is read (and read again on SIGWINCH); -1: the output. For a front
  // end that runs on a link to the real terminal (the door on a caller's pseudo-terminal).
  int sizeFd = -1;
  // Asked before each frame is formed: whether the link to the terminal has room for it (unset:
  // always). A frame it has no room for is not drawn; the terminal is asked again at each display
  // frame, and the frame then drawn carries the difference from what the terminal last got.
  std::function<bool()> frameRoom;
};

// Exit code when the terminal cannot show the screen (TERM unset or without cursor addressing).
constexpr int kUnusableTerminalExitCode = 2;

// Sets up the terminal, runs `program` on a machine whose clock is the terminal's event loop,
// restores the terminal on every way out and returns the exit code: the program's own, or
// 128 + n after signal n (a hang-up of the terminal counts as SIGHUP: 129). A terminal that
// cannot show the screen gets one line on standard error, nothing on the terminal, and
// kUnusableTerminalExitCode; the program does not run. A pc::Shutdown that
// the program lets through ends the run with its exit code; any other exception is rethrown after
// the terminal is restored.
int RunInTerminal(const TerminalOptions& options, const std::function<int(pc::Machine&)>& program,
                  pc::MachineOptions machineOptions = {});

}  // namespace host::terminal
