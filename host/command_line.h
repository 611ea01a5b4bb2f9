#pragma once
// The quorvelin command line: the options every front end shares, which front end each option
// belongs to, the help text with the exit codes, and the refusal of bad values and of options that
// cannot go together. Each front end's own group of options comes from its file (front_ends.h).
// Parsing only: nothing is opened or run here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.h"
#include "host/receive/receive_options.h"
#include "host/terminal/colours.h"
#include "host/terminal/glyphs.h"

namespace host {

enum class FrontEnd { Terminal, Window, Headless, Door, Receive };

// Window: how the picture is shown and where screenshots go.
struct WindowCommandLine {
  bool chosen = false;  // --window
  bool squarePixels = false, smooth = false, fullscreen = false;
  std::string screenshotDir, fontFile;  // empty: the defaults
};

// Headless: the script to type and where the screen dumps go.
struct HeadlessCommandLine {
  bool chosen = false;  // --headless (--keys and --script alone choose it too)
  std::string keys, scriptFile, dumpFile;
  bool dumpAtExit = false;
  uint32_t keyIntervalMs = 40;
  bool scriptHelp = false;  // --help-script: explain the script syntax and end
};

// Door: the caller's drop file and the session's limits.
struct DoorCommandLine {
  std::string dropFile;
  double idleMinutes = 5;
  std::optional<double> timeLimitMinutes;
  bool stdio = false;
};

struct CommandLine {
  FrontEnd frontEnd = FrontEnd::Terminal;
  app::LaunchOptions launch;
  bool mouse = false;    // --mouse: the terminal reports the mouse to the program
  bool noMouse = false;  // --no-mouse: no mouse driver at all
  std::string saveDir;   // empty: the current directory

  // The terminal's drawing, also the door's and the text of an unsaved application.
  terminal::Charset charset = terminal::Charset::Utf8;
  std::optional<terminal::ColourMode> colours;  // unset: from the environment

  WindowCommandLine window;
  HeadlessCommandLine headless;
  DoorCommandLine door;
  receive::ReceiveOptions receive;  // the web page's applications over HTTP into --save-dir
};

// What the command line asks for: a run with `commandLine`, or an end at once with `exitCode`
// after printing `out` (help, version) on standard output and `error` on standard error.
struct CommandLineResult {
  std::optional<CommandLine> commandLine;
  int exitCode = 0;
  std::string out, error;
};

// Parses `args` (without the program name). Every refusal has exit code 2 and an error naming the
// option and what it allows.
CommandLineResult ParseCommandLine(const std::vector<std::string>& args, std::string_view version);

}  // namespace host
