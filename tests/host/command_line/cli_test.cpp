// The quorvelin executable's command line, run as a user would: every refused option or setting
// ends at once with exit code 2 and a message naming the option; the terminal front end refuses a
// standard input that is not a terminal; the window refuses to run without a display and ends
// with 128 + n after a signal; its plug-in throws through the program's own C++ runtime; --mouse
// switches the terminal's mouse reports on; and the README and the manual page list the same
// options and exit codes as --help.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/host/command_line/process.h"
#include "tests/host/command_line/xvfb.h"
#include "tests/host/terminal/vterm_screen.h"
#include "tests/support/temp_directory.h"
#include "tools/ptyharness/pty_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using cli_test::Finished;
using cli_test::ProcessOptions;
using cli_test::Xvfb;

using test_support::TempDirectory;

// No settings from the developer's own environment or config directory.
ProcessOptions Clean(const TempDirectory& dir) {
  ProcessOptions o;
  o.directory = dir.Path().string();
  o.setEnvironment = {{"XDG_CONFIG_HOME", dir.Path().string()}, {"SDL_AUDIODRIVER", "dummy"}};
  o.unsetEnvironment = {"QUORVELIN_BOARD_NAME", "QUORVELIN_BOARD_NUMBER",
                        "QUORVELIN_GUEST_PASSWORD"};
  return o;
}

Finished Quorvelin(std::vector<std::string> args, const ProcessOptions& options) {
  args.insert(args.begin(), QUORVELIN);
  return cli_test::Run(args, options);
}

std::string Joined(const std::vector<std::string>& args) {
  std::string s;
  for (const auto& a : args) s += (s.empty() ? "" : " ") + a;
  return s;
}

struct Refusal {
  std::vector<std::string> args;
  std::vector<std::string> says;  // every one of these is in the message
};

void ExpectRefused(const std::vector<Refusal>& cases, const ProcessOptions& options) {
  for (const Refusal& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    const Finished run = Quorvelin(c.args, options);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(run.out, "");
    // One line, from the program, naming what is wrong.
    EXPECT_EQ(run.err.rfind("quorvelin: ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    for (const auto& text : c.says) EXPECT_NE(run.err.find(text), std::string::npos) << run.err;
  }
}

TEST(CommandLine, BadOptionsAndValuesExit2NamingTheOptionAndWhatItAllows) {
  TempDirectory dir;
  ExpectRefused(
      {
          {{"--bogus"}, {"unknown option --bogus", "--help"}},
          {{"--bogus=3"}, {"unknown option --bogus"}},
          {{"extra"}, {"'extra'", "only options"}},
          {{"--charset", "latin1"}, {"--charset", "latin1", "utf8", "cp437"}},
          {{"--colours", "8"}, {"--colours", "truecolor, 256, 16 or mono"}},
          {{"--colors", "8"}, {"--colours", "'8'"}},
          {{"--headless", "--key-interval", "0"}, {"--key-interval", "1 to 60000"}},
          {{"--headless", "--key-interval", "fast"}, {"--key-interval", "'fast'"}},
          {{"--door", "X", "--idle-minutes", "-1"}, {"--idle-minutes", "0 or more"}},
          {{"--door", "X", "--time-limit", "soon"}, {"--time-limit", "'soon'", "minutes"}},
          {{"--window", "--font", "nowhere.psf"}, {"--font", "nowhere.psf", "no such file"}},
          {{"--window", "--font", "."}, {"--font", "is a directory"}},
          {{"--window", "--screenshot-dir", "nowhere"}, {"--screenshot-dir", "no such directory"}},
          {{"--headless", "--script", "nowhere.txt"}, {"--script", "no such file"}},
          {{"--board-name"}, {"--board-name needs a value", "NAME"}},
          {{"--no-sound", "--board-number", "555-1234"},
           {"\"555-1234\" from --board-number", "(AAA)-NNN-NNNN"}},
          {{"--guest-password", "guest"}, {"\"guest\" from --guest-password", "9 capital letters"}},
          {{"--board-name", "A name far too long for the box"}, {"--board-name", "1 to 19"}},
          {{"--save-dir", "nowhere"}, {"nowhere"}},
          {{"--config", "nowhere.toml"}, {"nowhere.toml", "no such file"}},
          {{"--save-dir", ""}, {"--save-dir", "empty", "current directory"}},
          // An option given twice: which value would win is not for the program to guess.
          {{"--colours", "16", "--colours", "256"}, {"--colours is given twice"}},
          {{"--colors=16", "--colours", "256"}, {"--colours is given twice"}},
          {{"--headless", "--save-dir", ".", "--save-dir", "."}, {"--save-dir is given twice"}},
          {{"--board-name", "A", "--board-name", "B"}, {"--board-name is given twice"}},
      },
      Clean(dir));
}

// A --font that is no font is the user's to mend, display or none: exit 2 before the display is
// tried.
TEST(CommandLine, AFontThatIsNoFontExits2) {
  TempDirectory dir;
  dir.Write("passwd", "root:x:0:0:root:/root:/bin/bash\n");
  ProcessOptions options = Clean(dir);
  options.unsetEnvironment.insert(options.unsetEnvironment.end(),
                                  {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
  ExpectRefused({{{"--window", "--no-sound", "--font", "passwd"}, {"--font", "passwd", "PSF"}}},
                options);
}

TEST(CommandLine, SettingsFromTheEnvironmentAndTheConfigFileAreRefusedWithTheirSource) {
  TempDirectory dir;
  ProcessOptions options = Clean(dir);
  options.setEnvironment.emplace_back("QUORVELIN_GUEST_PASSWORD", "short");
  ExpectRefused({{{"--headless"}, {"QUORVELIN_GUEST_PASSWORD", "9 capital letters"}}}, options);

  dir.Write("quorvelin.toml", "board_name = \"Lumetra\"\ncolour = \"blue\"\n");
  ExpectRefused({{{"--headless"}, {"quorvelin.toml", "unknown setting 'colour'"}}}, Clean(dir));
}

TEST(CommandLine, AConfigDirectoryIsNamedAsADirectory) {
  TempDirectory dir;
  fs::create_directory(dir.Path() / "settings");
  ExpectRefused({{{"--config", "settings"}, {"settings", "is a directory"}}}, Clean(dir));
  const Finished run = Quorvelin({"--config", "settings"}, Clean(dir));
  EXPECT_EQ(run.err.find("no such file"), std::string::npos) << run.err;
}

// The application file goes to the current directory; when that has been deleted under the
// program, it says so before anything is drawn, and --save-dir still works.
TEST(CommandLine, ADeletedCurrentDirectoryIsRefusedUnlessASaveDirIsNamed) {
  TempDirectory dir;
  fs::create_directory(dir.Path() / "gone");
  const std::string script = "cd gone && rmdir ../gone && exec \"$0\" --no-sound \"$@\"";
  const Finished refused =
      cli_test::Run({"sh", "-c", script, QUORVELIN, "--keys", "<Esc><Esc>"}, Clean(dir));
  EXPECT_EQ(refused.exitCode, 2) << refused.err;
  EXPECT_NE(refused.err.find("the current directory cannot be used"), std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("--save-dir"), std::string::npos) << refused.err;

  fs::create_directory(dir.Path() / "gone");
  const Finished saved = cli_test::Run(
      {"sh", "-c", script, QUORVELIN, "--save-dir", dir.Path().string(), "--keys", "<Esc><Esc>"},
      Clean(dir));
  EXPECT_EQ(saved.exitCode, 0) << saved.err;
}

TEST(CommandLine, OptionsThatCannotGoTogetherAreRefused) {
  TempDirectory dir;
  ExpectRefused(
      {
          // Two front ends at once.
          {{"--window", "--headless"}, {"--window and --headless cannot go together"}},
          {{"--window", "--door", "X"}, {"--window and --door"}},
          {{"--headless", "--door", "X"}, {"--headless and --door"}},
          {{"--door", "X", "--keys", "<Esc>"}, {"--keys cannot go with --door"}},
          {{"--window", "--script", "s.txt"}, {"--script"}},
          // An option of one front end with another.
          {{"--window", "--charset", "cp437"}, {"--charset cannot go with --window"}},
          {{"--door", "X", "--colours", "16"}, {"--colours with --door needs --charset utf8"}},
          {{"--door", "X", "--charset", "cp437", "--colours", "mono"},
           {"--colours with --door needs --charset utf8"}},
          {{"--window", "--colours", "16"}, {"--colours cannot go with --window", "terminal"}},
          {{"--headless", "--fullscreen"}, {"--fullscreen cannot go with --headless", "--window"}},
          {{"--headless", "--mouse"}, {"--mouse cannot go with --headless"}},
          {{"--window", "--idle-minutes", "3"}, {"--idle-minutes cannot go with --window"}},
          {{"--door", "X", "--dump-at-exit"}, {"--dump-at-exit cannot go with --door"}},
          // Options of another front end without it: the terminal would ignore them.
          {{"--fullscreen"}, {"--fullscreen goes with --window"}},
          {{"--smooth"}, {"--smooth goes with --window"}},
          {{"--stdio"}, {"--stdio goes with --door"}},
          {{"--time-limit", "5"}, {"--time-limit goes with --door"}},
          {{"--dump-at-exit"}, {"--dump-at-exit goes with --headless"}},
          // Contradictions.
          {{"--sound", "--no-sound"}, {"--sound and --no-sound cannot go together"}},
          {{"--mouse", "--no-mouse"}, {"--mouse and --no-mouse cannot go together"}},
          {{"--door", "X", "--sound"}, {"--sound cannot go with --door"}},
          // The receiver: its options only with it, and it needs the directory it saves in.
          {{"--receive", "--door", "X"}, {"--door and --receive cannot go together"}},
          {{"--receive", "--charset", "cp437"}, {"--charset cannot go with --receive"}},
          {{"--listen", "127.0.0.1:80"}, {"--listen goes with --receive"}},
          {{"--window", "--allow-origin", "https://a.example"},
           {"--allow-origin cannot go with --window"}},
          {{"--receive"}, {"--receive needs --save-dir DIR"}},
          {{"--receive", "--save-dir", ".", "--listen", "localhost:80"}, {"'localhost:80'"}},
          {{"--receive", "--save-dir", ".", "--listen", "127.0.0.1:65536"}, {"ADDR:PORT"}},
          {{"--receive", "--save-dir", ".", "--listen", "[::1]"}, {"ADDR:PORT"}},
          {{"--receive", "--save-dir", ".", "--read-timeout", "0"}, {"1 to 600"}},
      },
      Clean(dir));
}

TEST(CommandLine, AScriptAloneRunsHeadlessAndTheWindowTakesTheMouseFlag) {
  TempDirectory dir;
  // The option errors above are not false alarms: these combinations run.
  const Finished keys = Quorvelin({"--no-sound", "--keys", "<Esc><Esc>"}, Clean(dir));
  EXPECT_EQ(keys.exitCode, 0) << keys.err;
  ProcessOptions noDisplay = Clean(dir);
  noDisplay.unsetEnvironment.insert(noDisplay.unsetEnvironment.end(),
                                    {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
  const Finished window = Quorvelin({"--window", "--mouse", "--smooth"}, noDisplay);
  EXPECT_EQ(window.exitCode, 69) << window.err;  // past the options, stopped by the display
}

TEST(TerminalFrontEnd, StandardInputThatIsNotATerminalIsRefusedNamingTheOtherWays) {
  TempDirectory dir;
  ProcessOptions options = Clean(dir);
  options.input = "\n";
  const Finished run = Quorvelin({}, options);
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_EQ(run.out, "");  // nothing for a terminal: no escape sequences, no console lines
  for (const char* text : {"standard input is not a terminal", "--headless --script", "--door"}) {
    EXPECT_NE(run.err.find(text), std::string::npos) << run.err;
  }
  // The front ends that do not read the keyboard from standard input do not ask for one.
  const Finished headless = Quorvelin({"--no-sound", "--keys", "<Esc><Esc>"}, options);
  EXPECT_EQ(headless.exitCode, 0) << headless.err;
}

// Standard output is where the terminal front end draws: a file or a pipe there gets a refusal
// naming the way to get screens in a file, and nothing at all is written into it.
TEST(TerminalFrontEnd, StandardOutputThatIsNotATerminalIsRefusedNamingHeadless) {
  TempDirectory dir;
  tools::ptyharness::PtyOptions options;
  options.directory = dir.Path().string();
  options.setEnvironment = {{"TERM", "xterm-256color"}, {"XDG_CONFIG_HOME", dir.Path().string()}};
  tools::ptyharness::PtySession pty({"sh", "-c", "exec \"$0\" --no-sound > screen.txt", QUORVELIN},
                                    options);
  EXPECT_EQ(pty.WaitExit(10s), 2) << pty.Output();
  EXPECT_NE(pty.Output().find("standard output is not a terminal"), std::string::npos)
      << pty.Output();
  EXPECT_NE(pty.Output().find("--headless"), std::string::npos) << pty.Output();
  EXPECT_EQ(test_support::ReadFile(dir.Path() / "screen.txt"), "");
}

// A display number with no X server behind it.
std::string FreeDisplay() {
  for (int n = 97; n < 200; ++n) {
    if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
        !fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) {
      return ":" + std::to_string(n);
    }
  }
  return ":199";
}

TEST(WindowFrontEnd, WithoutADisplayItFailsAtOnceWithExit69) {
  TempDirectory dir;
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> set;
    std::vector<std::string> says;
  };
  const Case cases[] = {
      {"no DISPLAY or WAYLAND_DISPLAY", {}, {"DISPLAY", "WAYLAND_DISPLAY", "--window"}},
      {"DISPLAY with nothing there", {{"DISPLAY", FreeDisplay()}}, {"cannot open the display"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProcessOptions options = Clean(dir);
    options.unsetEnvironment.insert(options.unsetEnvironment.end(),
                                    {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    for (const auto& v : c.set) options.setEnvironment.push_back(v);
    // A run that went on invisibly would meet this timeout instead of ending.
    const Finished run = Quorvelin({"--window", "--no-sound"}, options);
    ASSERT_TRUE(run.exitCode) << "still running without a display";
    EXPECT_EQ(*run.exitCode, 69) << run.err;
    for (const auto& text : c.says) EXPECT_NE(run.err.find(text), std::string::npos) << run.err;
  }
}

// Where the program carries its own C++ runtime, the plug-in (and what it loads) must throw and
// catch through that same runtime: an exception thrown in the plug-in's window is caught in the
// program, and two runtimes would each keep their own count of exceptions in flight. A window
// that cannot open its display loads the plug-in; the dynamic linker's record of every binding
// (made at load with LD_BIND_NOW) shows where each entry point went.
TEST(WindowFrontEnd, ThePlugInThrowsAndCatchesThroughTheProgramsRuntime) {
  TempDirectory dir;
  ProcessOptions options = Clean(dir);
  options.unsetEnvironment.insert(options.unsetEnvironment.end(),
                                  {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "LD_PRELOAD"});
  const std::string record = (dir / "bindings").string();
  options.setEnvironment.insert(options.setEnvironment.end(), {{"DISPLAY", FreeDisplay()},
                                                               {"LD_DEBUG", "bindings"},
                                                               {"LD_DEBUG_OUTPUT", record},
                                                               {"LD_BIND_NOW", "1"}});
  const Finished run = Quorvelin({"--window", "--no-sound"}, options);
  ASSERT_EQ(run.exitCode, 69) << run.err;
  std::string bindings;
  for (const auto& entry : fs::directory_iterator(dir.Path())) {
    if (entry.path().filename().string().starts_with("bindings")) {
      std::ifstream in(entry.path());
      bindings.append(std::istreambuf_iterator<char>(in), {});
    }
  }
  const std::string program = fs::canonical(QUORVELIN).string();
  const std::string fromProgram = "binding file " + program + " [0] to ";
  if (bindings.find(fromProgram) == std::string::npos) GTEST_SKIP() << "no LD_DEBUG record";
  // A sanitizer build keeps the shared runtime, which the plug-in then shares as well.
  if (bindings.find(fromProgram + "/lib/x86_64-linux-gnu/libstdc++") != std::string::npos ||
      bindings.find(fromProgram + "/usr/lib/x86_64-linux-gnu/libstdc++") != std::string::npos) {
    GTEST_SKIP() << "the program uses the shared C++ runtime";
  }
  ASSERT_NE(bindings.find("libquorvelin-sdl.so"), std::string::npos)
      << "the plug-in was not loaded";
  for (const char* symbol : {"__cxa_throw", "__cxa_begin_catch", "__cxa_end_catch",
                             "__cxa_allocate_exception", "__gxx_personality_v0"}) {
    const std::regex plugInToProgram(
        "binding file [^\n]*libquorvelin-sdl\\.so \\[0\\] to " +
        std::regex_replace(program, std::regex(R"([.+*?^$()\[\]{}|\\])"), R"(\$&)") +
        R"( \[0\]: normal symbol `)" + symbol + "'");
    EXPECT_TRUE(std::regex_search(bindings, plugInToProgram)) << symbol;
  }
}

TEST(WindowFrontEnd, ASignalEndsTheWindowWith128PlusItsNumber) {
  Xvfb x;
  if (x.Display().empty()) GTEST_SKIP() << "needs Xvfb and xdotool";
  TempDirectory dir;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    ProcessOptions options = Clean(dir);
    options.setEnvironment.emplace_back("DISPLAY", x.Display());
    options.unsetEnvironment.insert(options.unsetEnvironment.end(),
                                    {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    cli_test::Process window({QUORVELIN, "--window", "--no-sound"}, options);
    // The window is up once X knows it by its title.
    const Finished found = cli_test::Run(
        {"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Quorvelin$"}, options, 20s);
    ASSERT_EQ(found.exitCode, 0) << "no window appeared: " << found.err;
    window.Signal(signal);
    EXPECT_EQ(window.WaitExit(20s), 128 + signal) << window.Err();
  }
}

TEST(TerminalFrontEnd, TheMouseIsReportedOnlyWithDashDashMouse) {
  for (bool mouse : {false, true}) {
    SCOPED_TRACE(mouse ? "--mouse" : "no --mouse");
    TempDirectory dir;
    tools::ptyharness::PtyOptions options;
    options.directory = dir.Path().string();
    options.setEnvironment = {{"TERM", "xterm-256color"}, {"XDG_CONFIG_HOME", dir.Path().string()}};
    options.unsetEnvironment = {"COLORTERM", "NO_COLOR"};
    std::vector<std::string> command = {QUORVELIN, "--no-sound"};
    if (mouse) command.push_back("--mouse");
    tools::ptyharness::PtySession pty(command, options);
    ASSERT_TRUE(pty.WaitFor(
        [](std::string_view out) {
          terminal_test::VtermScreen vt(80, 25);
          vt.Feed(out);
          for (int y = 0; y < 25; ++y) {
            if (vt.RowText(y).find("Reviewer") != std::string::npos) return true;
          }
          return false;
        },
        10s));
    // Any-motion tracking (1003) with SGR reports (1006).
    const bool reported = pty.Output().find("\x1b[?1003h") != std::string::npos &&
                          pty.Output().find("\x1b[?1006h") != std::string::npos;
    EXPECT_EQ(reported, mouse);
    pty.Signal(SIGTERM);
    EXPECT_EQ(pty.WaitExit(10s), 128 + SIGTERM);
  }
}

// The text of a README section, from its heading to the next heading of the same level.
std::string Section(const std::string& readme, const std::string& heading) {
  const size_t start = readme.find("\n" + heading + "\n");
  if (start == std::string::npos) return {};
  const size_t end = readme.find("\n## ", start + heading.size() + 2);
  return readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::set<std::string> Matches(const std::string& text, const std::regex& pattern) {
  std::set<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
       it != std::sregex_iterator(); ++it) {
    found.insert((*it)[1].str());
  }
  return found;
}

// Columns as a terminal counts them: UTF-8 continuation bytes take none.
size_t Columns(const std::string& line) {
  return static_cast<size_t>(
      std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

TEST(CommandLine, DashDashHelpFitsEightyColumnsWithEachOptionNamedOnItsLine) {
  TempDirectory dir;
  const Finished help = Quorvelin({"--help"}, Clean(dir));
  ASSERT_EQ(help.exitCode, 0) << help.err;
  std::vector<std::string> lines;
  for (std::istringstream in(help.out); !in.eof();) std::getline(in, lines.emplace_back());

  // "  --name[,--alias] [VALUE]", then at least two blanks and the description's first line.
  const std::regex optionLine(
      "(  ((?:-[a-z],)?--[a-z][a-z0-9-]*(?:,--[a-z][a-z0-9-]*)*)"
      "(?: [A-Za-z0-9|]+)?  +)[^ ].*");
  size_t column = 0;  // where the descriptions start, the same for every option
  bool inOption = false;
  std::map<std::string, std::string> groupOf;  // option -> the heading it is listed under
  std::string heading;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    SCOPED_TRACE("line " + std::to_string(i + 1) + ": '" + line + "'");
    EXPECT_LE(Columns(line), 80u);
    EXPECT_EQ(line.find('\t'), std::string::npos);
    std::smatch m;
    if (std::regex_match(line, m, optionLine)) {
      const auto descriptionAt = static_cast<size_t>(m.length(1));
      if (column == 0) column = descriptionAt;
      EXPECT_EQ(descriptionAt, column) << "descriptions out of line";
      groupOf[m[2].str()] = heading;
      inOption = true;
    } else if (!line.empty() && line[0] != ' ') {
      heading = line.substr(0, line.find(':'));
      inOption = false;
    } else if (column && line.size() > column && line.find_first_not_of(' ') == column) {
      // A description's next line, only right after an option's own.
      EXPECT_TRUE(inOption) << "a description without its option's name";
    } else {
      EXPECT_NE(line.rfind("  -", 0), 0u) << "an option line out of form";
      inOption = false;
    }
  }
  for (const char* noise : {"Excludes", "Needs:", "REQUIRED", "[Option Group"}) {
    EXPECT_EQ(help.out.find(noise), std::string::npos) << noise << " in\n" << help.out;
  }
  // The front ends' options are listed under their own headings.
  const std::pair<const char*, const char*> grouped[] = {
      {"--config", "Options"},    {"--no-mouse", "Options"},
      {"--charset", "Terminal"},  {"--colours,--colors", "Terminal"},
      {"--window", "Window"},     {"--font", "Window"},
      {"--headless", "Headless"}, {"--key-interval", "Headless"},
      {"--door", "Door"},         {"--stdio", "Door"},
  };
  for (const auto& [option, group] : grouped) EXPECT_EQ(groupOf[option], group) << option;
}

TEST(CommandLine, TheReadmeListsTheOptionsAndExitCodesOfDashDashHelp) {
  TempDirectory dir;
  const Finished help = Quorvelin({"--help"}, Clean(dir));
  ASSERT_EQ(help.exitCode, 0);
  const std::string readme = test_support::ReadFile(README).value_or("");
  ASSERT_FALSE(readme.empty()) << "cannot read " << README;
  const std::string running = Section(readme, "## Running it");
  ASSERT_FALSE(running.empty()) << "README has no 'Running it' section";
  const std::string codes = Section(running, "### Exit codes");
  ASSERT_FALSE(codes.empty()) << "README has no 'Exit codes' table under 'Running it'";

  // Options: each long option --help shows, against each `--option` in the section's tables.
  const std::string helpOptions = help.out.substr(0, help.out.find("Exit codes:"));
  const std::regex option("(?:^|[ ,`])(--[a-z][a-z0-9-]*)");
  std::set<std::string> inHelp = Matches(helpOptions, option);
  std::set<std::string> inReadme =
      Matches(running.substr(0, running.find("### Exit codes")), option);
  EXPECT_EQ(inReadme, inHelp);

  // Exit codes: the numbers at the start of the help's list, and the README table's first column.
  const std::string helpCodes = help.out.substr(help.out.find("Exit codes:"));
  const std::set<std::string> codesInHelp = Matches(helpCodes, std::regex("\n  ([0-9]+) "));
  const std::set<std::string> codesInReadme = Matches(codes, std::regex("\n\\| ([0-9]+) \\|"));
  EXPECT_GE(codesInHelp.size(), 10u) << helpCodes;
  EXPECT_EQ(codesInReadme, codesInHelp);
}

// A manual page's text as a reader sees it: `\-` is a minus, font changes are left out.
std::string ManText(std::string roff) {
  roff = std::regex_replace(roff, std::regex(R"(\\f[BIRP])"), "");
  return std::regex_replace(roff, std::regex(R"(\\-)"), "-");
}

// The text of a manual page section, from its .SH line to the next.
std::string ManSection(const std::string& text, const std::string& name) {
  const size_t start = text.find("\n.SH " + name + "\n");
  if (start == std::string::npos) return {};
  const size_t end = text.find("\n.SH ", start + 1);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(CommandLine, TheManualPageListsTheOptionsAndExitCodesOfDashDashHelp) {
  TempDirectory dir;
  const Finished help = Quorvelin({"--help"}, Clean(dir));
  ASSERT_EQ(help.exitCode, 0);
  const Finished version = Quorvelin({"--version"}, Clean(dir));
  ASSERT_EQ(version.exitCode, 0);
  const std::string roff = test_support::ReadFile(MANUAL_PAGE).value_or("");
  ASSERT_FALSE(roff.empty()) << "cannot read " << MANUAL_PAGE;
  const std::string man = ManText(roff);

  // Section 6, and the version of the program it came with.
  std::string title = man.substr(man.find("\n.TH ") + 1);
  title = title.substr(0, title.find('\n'));
  EXPECT_EQ(title.rfind(".TH QUORVELIN 6 ", 0), 0u) << title;
  std::string versionLine = version.out.substr(0, version.out.find('\n'));
  EXPECT_NE(title.find('"' + versionLine + '"'), std::string::npos) << title;

  const std::regex option("(?:^|[ ,\n])(--[a-z][a-z0-9-]*)");
  const std::string helpOptions = help.out.substr(0, help.out.find("Exit codes:"));
  const std::string options = ManSection(man, "OPTIONS");
  ASSERT_FALSE(options.empty()) << "no OPTIONS section";
  EXPECT_EQ(Matches(options, option), Matches(helpOptions, option));
  // Every option has an entry of its own: a .TP paragraph whose tag names it.
  std::set<std::string> tagged;
  for (const std::string& tag : Matches(options, std::regex("\n\\.TP\n([^\n]*)"))) {
    for (const std::string& name : Matches(tag, option)) tagged.insert(name);
  }
  EXPECT_EQ(tagged, Matches(helpOptions, option));

  const std::string helpCodes = help.out.substr(help.out.find("Exit codes:"));
  const std::string codes = ManSection(man, "EXIT STATUS");
  ASSERT_FALSE(codes.empty()) << "no EXIT STATUS section";
  const std::set<std::string> codesInHelp = Matches(helpCodes, std::regex("\n  ([0-9]+) "));
  EXPECT_GE(codesInHelp.size(), 10u) << helpCodes;
  EXPECT_EQ(Matches(codes, std::regex("\n\\.TP\n\\.B ([0-9]+)\n")), codesInHelp);
}

// man-db reads the page without a complaint (lintian's check of a packaged page).
TEST(CommandLine, TheManualPageFormatsWithoutWarnings) {
  if (access("/usr/bin/man", X_OK) != 0) GTEST_SKIP() << "needs man-db";
  TempDirectory dir;
  ProcessOptions options = Clean(dir);
  options.setEnvironment.emplace_back("MANWIDTH", "80");
  const Finished run = cli_test::Run(
      {"/usr/bin/man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", MANUAL_PAGE}, options);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(run.out.empty());
}

}  // namespace
