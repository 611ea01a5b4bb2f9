// The terminal front end (the default): the program in the terminal it was started from.

#include <unistd.h>

#include "host/front_ends.h"
#include "host/option_rules.h"
#include "host/terminal/terminal_host.h"

namespace host {

void AddTerminalOptions(CLI::App& cli, CommandLine& line) {
  auto* group = cli.add_option_group("Terminal", "the terminal front end (the default)");
  group
      ->add_option_function<std::string>(
          "--charset",
          [&line](const std::string& v) {
            line.charset = v == "cp437" ? terminal::Charset::Cp437 : terminal::Charset::Utf8;
          },
          "Characters as utf8 or as raw cp437 bytes (also for the text of an unsaved "
          "application after a scripted run; a door draws cp437 for BBS terminals unless "
          "given utf8, for callers on ordinary terminals such as over SSH)")
      ->type_name("utf8|cp437")
      ->check(Rule([](const std::string& v) -> std::string {
        if (v == "utf8" || v == "cp437") return {};
        return "'" + v + "' is not a character set: use utf8 or cp437";
      }));
  group
      ->add_option_function<std::string>(
          "--colours,--colors",
          [&line](const std::string& v) { line.colours = terminal::ParseColourMode(v); },
          "Colour mode: truecolor, 256, 16 or mono (default: from COLORTERM, TERM and "
          "NO_COLOR)")
      ->type_name("MODE")
      ->check(Rule([](const std::string& v) -> std::string {
        if (terminal::ParseColourMode(v)) return {};
        return "'" + v + "' is not a colour mode: use truecolor, 256, 16 or mono";
      }));
}

int RunTerminalFrontEnd(const CommandLine& line, Application& application,
                        const pc::MachineOptions& machine) {
  // The terminal front end reads the keyboard from standard input ...
  if (!isatty(STDIN_FILENO)) {
    return Refuse(
        "standard input is not a terminal, and the program runs in a terminal; for a run "
        "without one use --window, --headless --script FILE, or --door DROPFILE for a BBS "
        "caller");
  }
  // ... and draws its screen on standard output: into a file or a pipe it would be garbage.
  if (!isatty(STDOUT_FILENO)) {
    return Refuse(
        "standard output is not a terminal, and the program draws its screen there; for screen "
        "dumps in a file or a pipe use --headless (with --keys or --script)");
  }
  terminal::TerminalOptions options;
  // Mouse reports take the terminal's own selection away: only on request.
  options.mouse = line.mouse;
  options.charset = line.charset;
  options.colours = line.colours;
  return terminal::RunInTerminal(options, std::ref(application), machine);
}

}  // namespace host
