// Scripted runs (--headless, --keys, --script): the program on a virtual clock, typing a script
// and printing screen dumps.

#include <fstream>
#include <iostream>
#include <sstream>

#include "host/front_ends.h"
#include "host/headless/headless_host.h"
#include "host/option_rules.h"

namespace host {

namespace {

// Gives nullopt only when the file cannot be opened; an empty file gives an empty string, which is
// a valid script. Binary mode leaves carriage returns in, and ParseScript skips them.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

}  // namespace

// CLI11 keeps references to the fields of `headless` and fills them during the parse, so the
// struct must outlive it. An option that is not given leaves its field's default alone.
void AddHeadlessOptions(CLI::App& cli, HeadlessCommandLine& headless) {
  auto* group = cli.add_option_group("Headless", "scripted runs on a virtual clock");
  // No variable is bound to this flag, so its presence can be learned only from the parser.
  group->add_flag("--headless")
      ->description("Run without a screen on a virtual clock, typing the scripted keys");
  group->add_option("--keys", headless.keys, "Script text to type (see --help-script)")
      ->type_name("TEXT");
  group->add_option("--script", headless.scriptFile, "File with the script to type")
      ->type_name("FILE")
      ->check(ExistingFile());
  group->add_option("--dump-file", headless.dumpFile, "Write screen dumps here instead of stdout")
      ->type_name("FILE");
  group->add_flag("--dump-at-exit", headless.dumpAtExit, "Dump the screen when the program ends");
  group
      ->add_option("--key-interval", headless.keyIntervalMs,
                   "Virtual milliseconds between keys, 1 to 60000 (default 40)")
      ->type_name("MS")
      ->check(WholeNumber(1, 60000, "milliseconds"));
  group->add_flag("--help-script", headless.scriptHelp, "Explain the script syntax and exit");
}

// Written by hand, so a change to the names ReadNamed accepts has to be repeated here.
const char* ScriptHelp() {
  return "Scripts are typed as they stand, plus names in angle brackets:\n"
         "  <Enter> <Esc> <Tab> <Backspace> <Space> <F1>..<F12> <Up> <Down> <Left> <Right>\n"
         "  <Home> <End> <PgUp> <PgDn> <Ins> <Del>, with modifiers: <Ctrl-S> <Alt-D>\n"
         "  <Shift-F1> <Ctrl-Left> <Alt-1>\n"
         "  <Pause 500>        let 500 ms pass\n"
         "  <Mouse 3 -1>       move the mouse 3 columns right, 1 row up\n"
         "  <MouseDown left>   press a button (left/right/middle); <MouseUp left> releases\n"
         "  <Dump> <Dump attr> print the screen (with attributes) once the program waits\n"
         "  <Lt>               a literal '<'\n"
         "Characters beyond ASCII type nothing, as in every front end.\n"
         "Line breaks are ignored; lines starting with # are comments. Example:\n"
         "  quorvelin --headless --keys '<Dump>3<Dump><Esc><Esc>'\n";
}

// Everything that can be refused (script file, script syntax, dump file) is dealt with before the
// program starts.
int RunHeadlessFrontEnd(const CommandLine& line, Application& application,
                        const pc::MachineOptions& machine) {
  // Both sources may be given: with keys "<Esc>" and a file holding "abc" the script is
  // "<Esc>abc". Line numbers in errors count through the joined text.
  std::string text = line.headless.keys;
  if (!line.headless.scriptFile.empty()) {
    auto file = ReadFile(line.headless.scriptFile);
    if (!file) return Refuse("cannot read the script " + line.headless.scriptFile);
    text += *file;
  }
  auto script = headless::ParseScript(text);
  if (!script.error.empty()) return Refuse(script.error);
  // Declared out here, not in the block that opens it, because `options.dumpOut` may point to it
  // for the whole run.
  std::ofstream dumpStream;
  headless::HeadlessOptions options;
  options.script = std::move(script.items);
  options.keyIntervalMs = line.headless.keyIntervalMs;
  options.dumpAtExit = line.headless.dumpAtExit;
  options.dumpOut = &std::cout;
  if (!line.headless.dumpFile.empty()) {
    // Truncates an existing file, which is why it comes after the parse: a script with an error
    // leaves earlier dumps untouched.
    dumpStream.open(line.headless.dumpFile, std::ios::binary | std::ios::trunc);
    if (!dumpStream) return Refuse("cannot write screen dumps to " + line.headless.dumpFile);
    options.dumpOut = &dumpStream;
  }
  // The virtual clock runs far faster than real time: no sound card.
  application.withAudio = false;
  // std::function would copy a plain `application`. The reference lets the run work on the
  // caller's object, from which main afterwards reports the error text and the unsaved
  // application.
  return headless::RunHeadless(options, std::ref(application), machine).exitCode;
}

}  // namespace host
