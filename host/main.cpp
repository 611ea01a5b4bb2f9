// quorvelin: the program on the virtual PC, shown by one of the front ends.

#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/demo.h"
#include "host/headless/headless_host.h"

namespace {

constexpr const char* kVersion = "0.1.0";

int RunProgram(pc::Machine& machine) { return app::RunDemonstration(machine); }

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Quorvelin - apply for membership of the Quorvelin BBS group.", "quorvelin"};
  cli.set_version_flag("--version", std::string("quorvelin ") + kVersion);

  bool headless = false;
  std::string keys, scriptFile, dumpFile;
  bool dumpAtExit = false;
  uint32_t keyInterval = 40;
  auto* headlessGroup = cli.add_option_group("Headless", "Scripted runs on a virtual clock");
  headlessGroup->add_flag("--headless", headless,
                          "Run without a screen on a virtual clock, typing the scripted keys");
  headlessGroup->add_option("--keys", keys, "Script text to type (see --help-script)");
  headlessGroup->add_option("--script", scriptFile, "File with the script to type")
      ->check(CLI::ExistingFile);
  headlessGroup->add_option("--dump-file", dumpFile, "Write screen dumps here instead of stdout");
  headlessGroup->add_flag("--dump-at-exit", dumpAtExit, "Dump the screen when the program ends");
  headlessGroup->add_option("--key-interval", keyInterval, "Virtual milliseconds between keys")
      ->check(CLI::Range(1u, 60000u));
  bool scriptHelp = false;
  headlessGroup->add_flag("--help-script", scriptHelp, "Explain the script syntax and exit");

  CLI11_PARSE(cli, argc, argv);

  if (scriptHelp) {
    std::cout
        << "Scripts are typed as they stand, plus names in angle brackets:\n"
           "  <Enter> <Esc> <Tab> <Backspace> <Space> <F1>..<F12> <Up> <Down> <Left> <Right>\n"
           "  <Home> <End> <PgUp> <PgDn> <Ins> <Del>, with modifiers such as <Ctrl-S> <Alt-D>\n"
           "  <Shift-F1> <Ctrl-Left> <Alt-1>\n"
           "  <Pause 500>        let 500 ms pass\n"
           "  <Mouse 3 -1>       move the mouse 3 columns right, 1 row up\n"
           "  <MouseDown left>   press a button (left/right/middle); <MouseUp left> releases\n"
           "  <Dump> <Dump attr> print the screen (with attributes) once the program waits\n"
           "  <Lt>               a literal '<'\n"
           "Line breaks are ignored; lines starting with # are comments.\n";
    return 0;
  }

  if (!headless && (!keys.empty() || !scriptFile.empty())) headless = true;
  if (headless) {
    std::string text = keys;
    if (!scriptFile.empty()) {
      std::ifstream in(scriptFile, std::ios::binary);
      std::stringstream buffer;
      buffer << in.rdbuf();
      text += buffer.str();
    }
    auto parsed = host::headless::ParseScript(text);
    if (!parsed.error.empty()) {
      std::cerr << "quorvelin: " << parsed.error << "\n";
      return 2;
    }
    std::ofstream dumpStream;
    host::headless::HeadlessOptions options;
    options.script = std::move(parsed.items);
    options.keyIntervalMs = keyInterval;
    options.dumpAtExit = dumpAtExit;
    options.dumpOut = &std::cout;
    if (!dumpFile.empty()) {
      dumpStream.open(dumpFile, std::ios::binary | std::ios::trunc);
      if (!dumpStream) {
        std::cerr << "quorvelin: cannot write dumps to " << dumpFile << "\n";
        return 2;
      }
      options.dumpOut = &dumpStream;
    }
    return host::headless::RunHeadless(options, RunProgram).exitCode;
  }

  std::cerr << "quorvelin: no interactive front end is built yet; use --headless with --keys\n";
  return 2;
}
