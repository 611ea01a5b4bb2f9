#pragma once
// The quorvelin command line: every option, which front end it belongs to, the help text with the
// exit codes, and the refusal of bad values and of options that cannot go together. Parsing only:
// nothing is opened or run here.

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

struct CommandLine {
  FrontEnd frontEnd = FrontEnd::Terminal;
  app::LaunchOptions launch;
  bool mouse = false;    // --mouse: the terminal reports the mouse to the program
  bool noMouse = false;  // --no-mouse: no mouse driver at all
  std::string saveDir;   // empty: the current directory
  bool scriptHelp = false;

  // Terminal.
  terminal::Charset charset = terminal::Charset::Utf8;
  std::optional<terminal::ColourMode> colours;  // unset: from the environment

  // Window.
  bool squarePixels = false, smooth = false, fullscreen = false;
  std::string screenshotDir, fontFile;  // empty: the defaults

  // Headless.
  std::string keys, scriptFile, dumpFile;
  bool dumpAtExit = false;
  uint32_t keyIntervalMs = 40;

  // Door.
  std::string doorFile;
  double idleMinutes = 5;
  std::optional<double> timeLimitMinutes;
  bool doorStdio = false;

  // Receive: the web page's applications over HTTP into --save-dir.
  receive::ReceiveOptions receive;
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
