/*
 * Turns the argument list into a CommandLine, or into an exit code with text to print.
 * ParseCommandLine binds options to the fields of one CommandLine and lets CLI11 parse, so the
 * values land there directly. A failed parse goes through Explain, which rewords it, and Refusal,
 * which wraps it. After a successful parse ChooseFrontEnd picks the front end and holds the given
 * options against kMembership; it has to come second, since it reads the counts that the parse
 * leaves in the App.
 */
#include "host/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <sstream>

#include "app/quorvelin.h"
#include "host/front_ends.h"
#include "host/help_layout.h"
#include "host/option_rules.h"
#include "host/window/window_host.h"

namespace host {

namespace {

// --config, --board-name, --board-number, --guest-password, --sound and --no-sound.
void AddSettingsOptions(CLI::App& cli, app::LaunchOptions& options) {
  cli.add_option("--config", options.configFile,
                 "Settings file (TOML with board_name, board_number, guest_password); by default "
                 "./quorvelin.toml, else $XDG_CONFIG_HOME/quorvelin/config.toml")
      ->type_name("FILE");
  // CLI11 runs the callback only when the option is given, so without it boardName stays
  // untouched. The number and the password below work the same way.
  cli.add_option_function<std::string>(
         "--board-name", [&options](const std::string& v) { options.boardName = v; },
         "Name of the board the application is uploaded to, 1-19 printable characters "
         "(env QUORVELIN_BOARD_NAME)")
      ->type_name("NAME");
  cli.add_option_function<std::string>(
         "--board-number", [&options](const std::string& v) { options.boardNumber = v; },
         "The board's dial-in number as (AAA)-NNN-NNNN (env QUORVELIN_BOARD_NUMBER)")
      ->type_name("NUMBER");
  cli.add_option_function<std::string>(
         "--guest-password", [&options](const std::string& v) { options.guestPassword = v; },
         "The board's guest password, 9 capital letters (env QUORVELIN_GUEST_PASSWORD)")
      ->type_name("WORD");
  auto* sound =
      cli.add_flag("--sound", options.sound, "Answer yes to the start-up question about music");
  auto* noSound =
      cli.add_flag("--no-sound", options.noSound, "Answer no to the start-up question about music");
  sound->excludes(noSound);
}

// Bad options share the settings errors' code. kFooter lists both as 2 in fixed text, so a change
// of the constant needs a change there too.
constexpr int kBadOptions = app::kSettingsErrorExitCode;

constexpr const char* kDescription =
    "Quorvelin - apply for membership of the Quorvelin BBS group.\n"
    "Choose a position, fill in the form, press F10 and upload the file it writes.";

// The exit codes, as --help and the README list them.
constexpr const char* kFooter =
    "Settings come from built-in defaults, then a TOML file (--config, else\n"
    "./quorvelin.toml, else $XDG_CONFIG_HOME/quorvelin/config.toml) with the keys\n"
    "board_name, board_number and guest_password, then QUORVELIN_BOARD_NAME,\n"
    "QUORVELIN_BOARD_NUMBER and QUORVELIN_GUEST_PASSWORD, then the flags.\n"
    "\n"
    "Exit codes:\n"
    "  0    orderly end (a door also when the caller's time or idle limit ran out)\n"
    "  1    not enough disk space (start-up halt)\n"
    "  2    bad options or settings, or no terminal to run in (stdin or stdout is\n"
    "       not one)\n"
    "  3    the application file could not be written: path not found\n"
    "  4    the application file could not be written: too many open files\n"
    "  5    the application file could not be written: access denied\n"
    "  69   --window: no display, or the window cannot be opened\n"
    "  101  the application file could not be written: disk write error\n"
    "  129  hang-up (SIGHUP); for a door also the caller's lost carrier\n"
    "  130  SIGINT\n"
    "  131  SIGQUIT\n"
    "  143  SIGTERM\n"
    "  150  the application file could not be written: write protected\n"
    "  (128+n after signal n; 3, 4, 5, 101 and 150 are the DOS error numbers; the\n"
    "  receiver ends with 0 on SIGTERM or SIGINT, once the requests in flight are\n"
    "  answered)";

// kFooter is plain text and cannot follow the constant, so a new value stops the build here.
static_assert(window::kNoWindowExitCode == 69, "the help text lists the code");

// Which front end an option belongs to; Any: all of them.
enum class Belongs {
  Any,
  Terminal,
  TerminalOrWindow,
  TerminalOrHeadless,
  TerminalHeadlessOrDoor,
  TerminalOrDoor,
  Window,
  Headless,
  Door,
  Receive
};

struct Membership {
  const char* option;
  Belongs belongs;
};

// Only options with a row are tested; one without, such as --save-dir, is accepted with every
// front end. Each name must be registered on the App exactly as spelled here: count() throws
// OptionNotFound for an unknown one, and ChooseFrontEnd runs outside the try block of
// ParseCommandLine. When several options do not fit, the earliest row is the one reported.
const Membership kMembership[] = {
    // Also how a scripted run prints an application it could not save.
    {"--charset", Belongs::TerminalHeadlessOrDoor},
    {"--colours", Belongs::TerminalOrDoor},
    {"--mouse", Belongs::TerminalOrWindow},
    {"--window", Belongs::Window},
    {"--square-pixels", Belongs::Window},
    {"--smooth", Belongs::Window},
    {"--fullscreen", Belongs::Window},
    {"--screenshot-dir", Belongs::Window},
    {"--font", Belongs::Window},
    {"--headless", Belongs::Headless},
    {"--keys", Belongs::Headless},
    {"--script", Belongs::Headless},
    {"--dump-file", Belongs::Headless},
    {"--dump-at-exit", Belongs::Headless},
    {"--key-interval", Belongs::Headless},
    {"--door", Belongs::Door},
    {"--idle-minutes", Belongs::Door},
    {"--time-limit", Belongs::Door},
    {"--stdio", Belongs::Door},
    {"--receive", Belongs::Receive},
    {"--listen", Belongs::Receive},
    {"--allow-origin", Belongs::Receive},
    {"--trust-proxy", Belongs::Receive},
    {"--allow-root", Belongs::Receive},
    {"--max-connections", Belongs::Receive},
    {"--read-timeout", Belongs::Receive},
    {"--saves-per-hour", Belongs::Receive},
};

bool Fits(Belongs belongs, FrontEnd frontEnd) {
  switch (belongs) {
    case Belongs::Any:
      return true;
    case Belongs::Terminal:
      return frontEnd == FrontEnd::Terminal;
    case Belongs::TerminalOrWindow:
      return frontEnd == FrontEnd::Terminal || frontEnd == FrontEnd::Window;
    case Belongs::TerminalOrHeadless:
      return frontEnd == FrontEnd::Terminal || frontEnd == FrontEnd::Headless;
    case Belongs::TerminalHeadlessOrDoor:
      return frontEnd == FrontEnd::Terminal || frontEnd == FrontEnd::Headless ||
             frontEnd == FrontEnd::Door;
    case Belongs::TerminalOrDoor:
      return frontEnd == FrontEnd::Terminal || frontEnd == FrontEnd::Door;
    case Belongs::Window:
      return frontEnd == FrontEnd::Window;
    case Belongs::Headless:
      return frontEnd == FrontEnd::Headless;
    case Belongs::Door:
      return frontEnd == FrontEnd::Door;
    case Belongs::Receive:
      return frontEnd == FrontEnd::Receive;
  }
  // Not reached for a named enumerator. The switch has no default, so a compiler can warn when a
  // new one lacks its case.
  return false;
}

// The option that chooses the front end an option belongs to, as the user would add it.
const char* Chooser(Belongs belongs) {
  switch (belongs) {
    case Belongs::Window:
      return "--window";
    case Belongs::Headless:
      return "--headless";
    case Belongs::Door:
      return "--door DROPFILE";
    case Belongs::Receive:
      return "--receive";
    // ChooseFrontEnd asks only about options that do not fit the terminal. The groups that include
    // the terminal fit it, so this empty text does not get into a message.
    default:
      return "";  // the terminal needs no option
  }
}

const char* Purpose(Belongs belongs) {
  switch (belongs) {
    case Belongs::Any:
      return "every front end";
    case Belongs::Terminal:
      return "the terminal front end";
    case Belongs::TerminalOrWindow:
      return "the terminal and the window";
    case Belongs::TerminalOrHeadless:
      return "the terminal and scripted runs";
    case Belongs::TerminalHeadlessOrDoor:
      return "the terminal, scripted runs and the door";
    case Belongs::TerminalOrDoor:
      return "the terminal and the door";
    case Belongs::Window:
      return "the window (--window)";
    case Belongs::Headless:
      return "scripted runs (--headless)";
    case Belongs::Door:
      return "the door (--door)";
    case Belongs::Receive:
      return "the receiver (--receive)";
  }
  return "";
}

const char* Name(FrontEnd frontEnd) {
  switch (frontEnd) {
    case FrontEnd::Terminal:
      return "the terminal";
    case FrontEnd::Window:
      return "--window";
    case FrontEnd::Headless:
      return "--headless";
    case FrontEnd::Door:
      return "--door";
    case FrontEnd::Receive:
      return "--receive";
  }
  return "";
}

// The front end the given options choose, or the refusal of options that cannot go together.
std::optional<std::string> ChooseFrontEnd(const CLI::App& cli, CommandLine& line) {
  // Filled in this fixed order, not in the order typed, and a refusal names the first two entries.
  // With --receive, --door and --window all given, it says "--window and --door cannot go
  // together".
  std::vector<std::pair<const char*, FrontEnd>> chosen;
  if (cli.count("--window")) chosen.emplace_back("--window", FrontEnd::Window);
  if (cli.count("--headless")) chosen.emplace_back("--headless", FrontEnd::Headless);
  if (cli.count("--door")) chosen.emplace_back("--door", FrontEnd::Door);
  if (cli.count("--receive")) chosen.emplace_back("--receive", FrontEnd::Receive);
  if (chosen.size() > 1) {
    return std::string(chosen[0].first) + " and " + chosen[1].first +
           " cannot go together: each chooses where the program runs";
  }
  // An explicit choice wins over the one --keys or --script implies. With --window --keys the
  // front end is Window, and the loop below then refuses --keys. With nothing chosen it stays the
  // default, Terminal.
  if (!chosen.empty()) {
    line.frontEnd = chosen[0].second;
  } else if (cli.count("--keys") || cli.count("--script")) {
    line.frontEnd = FrontEnd::Headless;  // a script is only typed on the virtual clock
  }
  for (const Membership& m : kMembership) {
    if (!cli.count(m.option) || Fits(m.belongs, line.frontEnd)) continue;
    // On the terminal the likely slip is a missing chooser, so the message offers it:
    // --idle-minutes alone gives "--idle-minutes goes with --door DROPFILE; add that or leave
    // --idle-minutes out".
    if (line.frontEnd == FrontEnd::Terminal) {
      return std::string(m.option) + " goes with " + Chooser(m.belongs) + "; add that or leave " +
             m.option + " out";
    }
    // Another front end is already chosen, so adding a chooser would not help. --receive with
    // --font gives "--font cannot go with --receive: it is for the window (--window)".
    return std::string(m.option) + " cannot go with " + Name(line.frontEnd) + ": it is for " +
           Purpose(m.belongs);
  }
  // These checks come last, so they see only combinations that the table lets through.
  if (line.frontEnd == FrontEnd::Door) return CheckDoorOptions(cli, line);
  if (line.frontEnd == FrontEnd::Receive) return CheckReceiveOptions(line);
  return std::nullopt;
}

// How many times `args` give `option` (under any of its names, with its value after '=' or not).
int TimesGiven(const CLI::Option& option, const std::vector<std::string>& args) {
  int times = 0;
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg.rfind("--", 0) != 0) continue;
    // For "--keys=abc" find gives 6, so 4 characters are taken: "keys". Without '=' find gives
    // npos, and npos - 2 is still far beyond the end, so substr takes the whole rest. The dashes
    // go because get_lnames() holds the names without them.
    const std::string name = arg.substr(2, arg.find('=') - 2);
    const std::vector<std::string>& names = option.get_lnames();
    if (std::find(names.begin(), names.end(), name) != names.end()) ++times;
  }
  return times;
}

// CLI11's refusal, reworded to name the option and what it allows.
std::string Explain(const CLI::ParseError& error, const CLI::App& cli,
                    const std::vector<std::string>& args) {
  const std::string what = error.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
    std::string text;
    // All leftovers are reported at once, options without their values: "--foo=1 bar" gives
    // "unknown option --foo; unexpected argument 'bar': ...".
    for (const std::string& arg : cli.remaining()) {
      if (!text.empty()) text += "; ";
      if (arg.rfind("-", 0) == 0) {
        text += "unknown option " + arg.substr(0, arg.find('='));
      } else {
        text += "unexpected argument '" + arg + "': quorvelin takes only options";
      }
    }
    return (text.empty() ? what : text) + " (quorvelin --help lists the options)";
  }
  if (dynamic_cast<const CLI::ExcludesError*>(&error)) {
    // "--a excludes --b"
    if (const size_t at = what.find(" excludes "); at != std::string::npos) {
      // The 10 is the length of " excludes " with both spaces. If CLI11's wording has no such
      // part, the text falls through to the end unchanged.
      return what.substr(0, at) + " and " + what.substr(at + 10) + " cannot go together";
    }
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
    // "--name: 1 required NAME missing", or too many values for a flag ("--window=x").
    if (const size_t at = what.find(':'); at != std::string::npos && what.rfind("-", 0) == 0) {
      const std::string option = what.substr(0, at);
      // Null when the text before the colon is no registered name, hence the test of `o` in each
      // branch below.
      const CLI::Option* o = cli.get_option_no_throw(option);
      // CLI11 reports a repeated option and a missing value with the same error type, so the
      // arguments are counted again to tell them apart. "--config a --config b" counts 2 and is
      // "given twice"; a lone "--config" counts 1 and becomes "--config needs a value (FILE)". A
      // type size of 0 marks a flag.
      if (o && o->get_type_size() != 0 && TimesGiven(*o, args) > 1) {
        return option + " is given twice: give it once";
      }
      if (o && o->get_type_size() == 0) return option + " is a flag and takes no value";
      return option + " needs a value" +
             (o && !o->get_type_name().empty() ? " (" + o->get_type_name() + ")" : "");
    }
  }
  // Other failures, such as a value that a check rejects, keep CLI11's own text.
  return what;
}

// The options of every front end: the mouse and the save directory.
void AddCommonOptions(CLI::App& cli, CommandLine& line) {
  auto* mouse = cli.add_flag("--mouse", line.mouse,
                             "In the terminal, report the mouse to the program (off by default: "
                             "the terminal keeps its own selection); the window always has it");
  auto* noMouse = cli.add_flag("--no-mouse", line.noMouse,
                               "No mouse driver at all, in the terminal or the window");
  mouse->excludes(noMouse);
  noMouse->excludes(mouse);
  cli.add_option("--save-dir", line.saveDir,
                 "Directory the application file is saved in (default: the current one)")
      ->type_name("DIR")
      ->check(Rule([](const std::string& v) -> std::string {
        // An empty result accepts the value; other text is the refusal. An empty saveDir already
        // means the current directory, so without this check --save-dir "" would quietly save
        // there.
        if (!v.empty()) return {};
        return "the directory's name is empty (leave --save-dir out for the current directory)";
      }));
}

// An end at once with the exit code of bad options and `error` on standard error.
CommandLineResult Refusal(const std::string& error) {
  // commandLine stays unset, which tells the caller to end with exitCode instead of running.
  CommandLineResult result;
  result.exitCode = kBadOptions;
  result.error = "quorvelin: " + error + "\n";
  return result;
}

}  // namespace

CommandLineResult ParseCommandLine(const std::vector<std::string>& args, std::string_view version) {
  // The options below hold references into `line`, so it is declared before the App and must stay
  // in place until parsing is over.
  CommandLine line;
  CLI::App cli{kDescription, "quorvelin"};
  cli.formatter(std::make_shared<HelpLayout>());
  cli.set_version_flag("--version", "quorvelin " + std::string(version));
  cli.footer(kFooter);

  AddSettingsOptions(cli, line.launch);
  AddCommonOptions(cli, line);
  AddTerminalOptions(cli, line);
  AddWindowOptions(cli, line.window);
  AddHeadlessOptions(cli, line.headless);
  AddDoorOptions(cli, line.door);
  AddReceiveOptions(cli, line.receive);

  try {
    // parse() also consumes the vector it is given. Working on a copy keeps `args` whole for
    // Explain, which counts repeated options in it.
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
    cli.parse(reversed);
  } catch (const CLI::Success& success) {
    // Help and version requests arrive as Success, which derives from ParseError, so this handler
    // must stand before the general one. cli.exit() writes their text to the streams and returns
    // 0.
    CommandLineResult result;
    std::ostringstream out, err;
    result.exitCode = cli.exit(success, out, err);
    result.out = out.str();
    result.error = err.str();
    return result;
  } catch (const CLI::ParseError& error) {
    // Explain reads the leftover arguments from the App, which is why `cli` is declared outside
    // the try block.
    return Refusal(Explain(error, cli, args));
  }
  if (auto error = ChooseFrontEnd(cli, line)) return Refusal(*error);
  CommandLineResult result;
  // Moved only now, after ChooseFrontEnd has set frontEnd and made its checks on `line`.
  result.commandLine = std::move(line);
  return result;
}

}  // namespace host
