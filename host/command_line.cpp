#include "host/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <system_error>

#include "app/quorvelin.h"
#include "host/window/window_host.h"

namespace host {

namespace {

// --config, --board-name, --board-number, --guest-password, --sound and --no-sound.
void AddSettingsOptions(CLI::App& cli, app::LaunchOptions& options) {
  cli.add_option("--config", options.configFile,
                 "Settings file (TOML with board_name, board_number, guest_password); by default "
                 "./quorvelin.toml, else $XDG_CONFIG_HOME/quorvelin/config.toml")
      ->type_name("FILE");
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

namespace fs = std::filesystem;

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

static_assert(window::kNoWindowExitCode == 69, "the help text lists the code");

// --help is laid out for an 80-column terminal: each option's name and value name on its line,
// its description wrapped in a column of its own beside it.
constexpr size_t kHelpWidth = 80;
constexpr size_t kDescriptionColumn = 28;  // 0-based column the descriptions start in

// `text` broken at spaces into lines of at most `width` characters; a word longer than that
// gets a line of its own, and a '\n' in `text` always starts a new line.
std::vector<std::string> Wrap(std::string_view text, size_t width) {
  std::vector<std::string> lines;
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    std::string line;
    for (size_t at = start; at < end;) {
      const size_t wordEnd = std::min(text.find(' ', at), end);
      const std::string_view word = text.substr(at, wordEnd - at);
      at = wordEnd + 1;
      if (word.empty()) continue;
      if (!line.empty() && line.size() + 1 + word.size() > width) {
        lines.push_back(std::move(line));
        line.clear();
      }
      line += (line.empty() ? "" : " ") + std::string(word);
    }
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

class HelpLayout : public CLI::Formatter {
 public:
  // The value's name only: CLI11 would add "Excludes: ..." and the like, which the descriptions
  // and the refusals say better.
  std::string make_option_opts(const CLI::Option* option) const override {
    if (option->get_type_size() == 0 || option->get_type_name().empty()) return {};
    return " " + option->get_type_name();
  }

  std::string make_option(const CLI::Option* option, bool positional) const override {
    std::string out = "  " + make_option_name(option, positional) + make_option_opts(option);
    const std::vector<std::string> lines =
        Wrap(make_option_desc(option), kHelpWidth - kDescriptionColumn);
    // A name too long for its column has its description on the lines below.
    const bool below = out.size() + 2 > kDescriptionColumn;
    size_t lineStart = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i > 0 || below) {
        out += '\n';
        lineStart = out.size();
      }
      if (lines[i].empty()) continue;  // no trailing blanks
      out.append(kDescriptionColumn - (out.size() - lineStart), ' ');
      out += lines[i];
    }
    return out + "\n";
  }

  // An option group (the front ends): a heading "Name: description" and its options laid out as
  // the main list's, where CLI11 would indent them under "[Option Group: Name]".
  std::string make_expanded(const CLI::App* group) const override {
    std::string out = "\n" + group->get_group() + ": " + group->get_description() + "\n";
    // Each group has a help flag of its own, the same as the main list's.
    const auto listed = [group](const CLI::Option* o) {
      return o->nonpositional() && o != group->get_help_ptr() && o != group->get_help_all_ptr();
    };
    for (const CLI::Option* option : group->get_options(listed)) {
      out += make_option(option, false);
    }
    return out;
  }
};

// A validator whose message is all the user sees after the option's name.
CLI::Validator Rule(std::function<std::string(const std::string&)> check) {
  return CLI::Validator([check = std::move(check)](std::string& value) { return check(value); },
                        "");
}

CLI::Validator ExistingFile() {
  return Rule([](const std::string& value) -> std::string {
    std::error_code ec;
    const auto status = fs::status(value, ec);
    if (!fs::exists(status)) return value + ": no such file";
    if (fs::is_directory(status)) return value + " is a directory, not a file";
    return {};
  });
}

CLI::Validator ExistingDirectory() {
  return Rule([](const std::string& value) -> std::string {
    std::error_code ec;
    const auto status = fs::status(value, ec);
    if (!fs::exists(status)) return value + ": no such directory";
    if (!fs::is_directory(status)) return value + " is not a directory";
    return {};
  });
}

CLI::Validator WholeNumber(uint32_t low, uint32_t high, const char* unit) {
  return Rule([=](const std::string& value) -> std::string {
    uint32_t n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec == std::errc() && end == value.data() + value.size() && n >= low && n <= high) {
      return {};
    }
    return "'" + value + "' is not a whole number of " + unit + " from " + std::to_string(low) +
           " to " + std::to_string(high);
  });
}

CLI::Validator Minutes() {
  return Rule([](const std::string& value) -> std::string {
    char* end = nullptr;
    const double minutes = std::strtod(value.c_str(), &end);
    if (!value.empty() && end == value.c_str() + value.size() && std::isfinite(minutes) &&
        minutes >= 0) {
      return {};
    }
    return "'" + value + "' is not a number of minutes, 0 or more (fractions allowed)";
  });
}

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
  std::vector<std::pair<const char*, FrontEnd>> chosen;
  if (cli.count("--window")) chosen.emplace_back("--window", FrontEnd::Window);
  if (cli.count("--headless")) chosen.emplace_back("--headless", FrontEnd::Headless);
  if (cli.count("--door")) chosen.emplace_back("--door", FrontEnd::Door);
  if (cli.count("--receive")) chosen.emplace_back("--receive", FrontEnd::Receive);
  if (chosen.size() > 1) {
    return std::string(chosen[0].first) + " and " + chosen[1].first +
           " cannot go together: each chooses where the program runs";
  }
  if (!chosen.empty()) {
    line.frontEnd = chosen[0].second;
  } else if (cli.count("--keys") || cli.count("--script")) {
    line.frontEnd = FrontEnd::Headless;  // a script is only typed on the virtual clock
  }
  for (const Membership& m : kMembership) {
    if (!cli.count(m.option) || Fits(m.belongs, line.frontEnd)) continue;
    if (line.frontEnd == FrontEnd::Terminal) {
      return std::string(m.option) + " goes with " + Chooser(m.belongs) + "; add that or leave " +
             m.option + " out";
    }
    return std::string(m.option) + " cannot go with " + Name(line.frontEnd) + ": it is for " +
           Purpose(m.belongs);
  }
  if (line.frontEnd == FrontEnd::Door && line.launch.sound) {
    return "--sound cannot go with --door: a door has no sound";
  }
  if (line.frontEnd == FrontEnd::Door && cli.count("--colours") &&
      cli["--charset"]->as<std::string>() != "utf8") {
    return "--colours with --door needs --charset utf8: the ANSI-BBS screen has 16 colours";
  }
  if (line.frontEnd == FrontEnd::Receive && line.saveDir.empty()) {
    return "--receive needs --save-dir DIR: the directory the applications are saved in";
  }
  return std::nullopt;
}

// How many times `args` give `option` (under any of its names, with its value after '=' or not).
int TimesGiven(const CLI::Option& option, const std::vector<std::string>& args) {
  int times = 0;
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg.rfind("--", 0) != 0) continue;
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
      return what.substr(0, at) + " and " + what.substr(at + 10) + " cannot go together";
    }
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
    // "--name: 1 required NAME missing", or too many values for a flag ("--window=x").
    if (const size_t at = what.find(':'); at != std::string::npos && what.rfind("-", 0) == 0) {
      const std::string option = what.substr(0, at);
      const CLI::Option* o = cli.get_option_no_throw(option);
      if (o && o->get_type_size() != 0 && TimesGiven(*o, args) > 1) {
        return option + " is given twice: give it once";
      }
      if (o && o->get_type_size() == 0) return option + " is a flag and takes no value";
      return option + " needs a value" +
             (o && !o->get_type_name().empty() ? " (" + o->get_type_name() + ")" : "");
    }
  }
  return what;
}

// The receiver's group: --receive and how it serves.
void AddReceiveOptions(CLI::App& cli, receive::ReceiveOptions& options) {
  auto* group = cli.add_option_group(
      "Receive", "the web page's applications over HTTP, saved as the door saves them");
  group->add_flag("--receive", options.enabled,
                  "Receive applications: HTTP POST /applications into --save-dir");
  group
      ->add_option("--listen", options.listen,
                   "ADDR:PORT to listen on (default 127.0.0.1:8737; [::1]:PORT for IPv6)")
      ->type_name("ADDRESS")
      ->check(Rule([](const std::string& v) -> std::string {
        if (receive::ParseListenAddress(v)) return {};
        return "'" + v + "' is not ADDR:PORT with a numeric address, as 127.0.0.1:8737";
      }));
  group
      ->add_option("--allow-origin", options.allowOrigins,
                   "Origin of the web page allowed to send (exact, as https://example.org; may "
                   "be repeated); POSTs from other pages' origins are refused")
      ->type_name("ORIGIN");
  group->add_flag("--trust-proxy", options.trustProxy,
                  "Take the sender's address from X-Forwarded-For (behind the site's own proxy)");
  group->add_flag("--allow-root", options.allowRoot, "Run even as root (not recommended)");
  group
      ->add_option("--max-connections", options.maxConnections,
                   "Connections served at once, 1 to 10000 (default 256; more wait their turn)")
      ->type_name("N")
      ->check(WholeNumber(1, 10000, "connections"));
  group
      ->add_option("--read-timeout", options.readTimeoutSeconds,
                   "Seconds a request may take to arrive whole, 1 to 600 (default 10)")
      ->type_name("SECONDS")
      ->check(WholeNumber(1, 600, "seconds"));
  group
      ->add_option("--saves-per-hour", options.savesPerHour,
                   "Applications saved per sender address in any hour (default 10; 0: no limit)")
      ->type_name("N")
      ->check(WholeNumber(0, 100000, "saves"));
}

}  // namespace

CommandLineResult ParseCommandLine(const std::vector<std::string>& args, std::string_view version) {
  CommandLine line;
  CLI::App cli{kDescription, "quorvelin"};
  cli.formatter(std::make_shared<HelpLayout>());
  cli.set_version_flag("--version", "quorvelin " + std::string(version));
  cli.footer(kFooter);

  AddSettingsOptions(cli, line.launch);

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
        if (!v.empty()) return {};
        return "the directory's name is empty (leave --save-dir out for the current directory)";
      }));

  std::string charset = "utf8", colours;
  auto* terminalGroup = cli.add_option_group("Terminal", "the terminal front end (the default)");
  terminalGroup
      ->add_option("--charset", charset,
                   "Characters as utf8 or as raw cp437 bytes (also for the text of an unsaved "
                   "application after a scripted run; a door draws cp437 for BBS terminals unless "
                   "given utf8, for callers on ordinary terminals such as over SSH)")
      ->type_name("utf8|cp437")
      ->check(Rule([](const std::string& v) -> std::string {
        if (v == "utf8" || v == "cp437") return {};
        return "'" + v + "' is not a character set: use utf8 or cp437";
      }));
  terminalGroup
      ->add_option("--colours,--colors", colours,
                   "Colour mode: truecolor, 256, 16 or mono (default: from COLORTERM, TERM and "
                   "NO_COLOR)")
      ->type_name("MODE")
      ->check(Rule([](const std::string& v) -> std::string {
        if (terminal::ParseColourMode(v)) return {};
        return "'" + v + "' is not a colour mode: use truecolor, 256, 16 or mono";
      }));

  bool window = false;
  auto* windowGroup = cli.add_option_group("Window", "the SDL2 window front end");
  windowGroup->add_flag("--window", window, "Show the program in a window, as a VGA monitor did");
  windowGroup->add_flag("--square-pixels", line.squarePixels,
                        "Show 720x400 with square pixels, not 4:3");
  windowGroup->add_flag("--smooth", line.smooth, "Smooth scaling instead of whole pixels");
  windowGroup->add_flag("--fullscreen", line.fullscreen, "Start in fullscreen (Alt-Enter toggles)");
  windowGroup
      ->add_option("--screenshot-dir", line.screenshotDir,
                   "Where Print Screen or Ctrl-Alt-P writes PNG screenshots")
      ->type_name("DIR")
      ->check(ExistingDirectory());
  windowGroup
      ->add_option("--font", line.fontFile, "PSF font to draw with (default: console-data's 8x16)")
      ->type_name("FILE")
      ->check(ExistingFile());

  bool headless = false;
  auto* headlessGroup = cli.add_option_group("Headless", "scripted runs on a virtual clock");
  headlessGroup->add_flag("--headless", headless,
                          "Run without a screen on a virtual clock, typing the scripted keys");
  headlessGroup->add_option("--keys", line.keys, "Script text to type (see --help-script)")
      ->type_name("TEXT");
  headlessGroup->add_option("--script", line.scriptFile, "File with the script to type")
      ->type_name("FILE")
      ->check(ExistingFile());
  headlessGroup
      ->add_option("--dump-file", line.dumpFile, "Write screen dumps here instead of stdout")
      ->type_name("FILE");
  headlessGroup->add_flag("--dump-at-exit", line.dumpAtExit,
                          "Dump the screen when the program ends");
  headlessGroup
      ->add_option("--key-interval", line.keyIntervalMs,
                   "Virtual milliseconds between keys, 1 to 60000 (default 40)")
      ->type_name("MS")
      ->check(WholeNumber(1, 60000, "milliseconds"));
  headlessGroup->add_flag("--help-script", line.scriptHelp, "Explain the script syntax and exit");

  auto* doorGroup =
      cli.add_option_group("Door", "a BBS door, one caller, the file saved on the board");
  doorGroup
      ->add_option("--door", line.doorFile,
                   "Run as a door for the caller of this drop file (DOOR32.SYS or DOOR.SYS)")
      ->type_name("DROPFILE");
  doorGroup
      ->add_option("--idle-minutes", line.idleMinutes,
                   "Door: end the session after this long without a key (default 5; 0: never)")
      ->type_name("MINUTES")
      ->check(Minutes());
  doorGroup
      ->add_option_function<double>(
          "--time-limit", [&line](double v) { line.timeLimitMinutes = v; },
          "Door: at most this many minutes, even when the drop file allows more")
      ->type_name("MINUTES")
      ->check(Minutes());
  doorGroup->add_flag("--stdio", line.doorStdio,
                      "Door: the caller is on standard I/O whatever the drop file's comm type");

  AddReceiveOptions(cli, line.receive);

  CommandLineResult result;
  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
    cli.parse(reversed);
  } catch (const CLI::Success& success) {
    std::ostringstream out, err;
    result.exitCode = cli.exit(success, out, err);
    result.out = out.str();
    result.error = err.str();
    return result;
  } catch (const CLI::ParseError& error) {
    result.exitCode = kBadOptions;
    result.error = "quorvelin: " + Explain(error, cli, args) + "\n";
    return result;
  }
  if (auto error = ChooseFrontEnd(cli, line)) {
    result.exitCode = kBadOptions;
    result.error = "quorvelin: " + *error + "\n";
    return result;
  }
  if (charset == "cp437") line.charset = terminal::Charset::Cp437;
  // A door draws the ANSI-BBS screen in CP437 unless asked for UTF-8.
  if (line.frontEnd == FrontEnd::Door && !cli.count("--charset")) {
    line.charset = terminal::Charset::Cp437;
  }
  if (!colours.empty()) line.colours = terminal::ParseColourMode(colours);
  result.commandLine = std::move(line);
  return result;
}

}  // namespace host
