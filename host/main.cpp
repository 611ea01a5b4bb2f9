// quorvelin: the application on the virtual PC, shown by one of the front ends: the terminal it
// was started from (default), an SDL2 window (--window), a headless scripted run, or a BBS
// caller's terminal as a door (--door).

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/quorvelin.h"
#include "host/door/door.h"
#include "host/headless/headless_host.h"
#include "host/sdl/sdl_loader.h"
#include "host/terminal/terminal_host.h"
#include "host/window/window_host.h"

namespace {

constexpr const char* kVersion = "1.0.0";

constexpr const char* kScriptHelp =
    "Scripts are typed as they stand, plus names in angle brackets:\n"
    "  <Enter> <Esc> <Tab> <Backspace> <Space> <F1>..<F12> <Up> <Down> <Left> <Right>\n"
    "  <Home> <End> <PgUp> <PgDn> <Ins> <Del>, with modifiers such as <Ctrl-S> <Alt-D>\n"
    "  <Shift-F1> <Ctrl-Left> <Alt-1>\n"
    "  <Pause 500>        let 500 ms pass\n"
    "  <Mouse 3 -1>       move the mouse 3 columns right, 1 row up\n"
    "  <MouseDown left>   press a button (left/right/middle); <MouseUp left> releases\n"
    "  <Dump> <Dump attr> print the screen (with attributes) once the program waits\n"
    "  <Lt>               a literal '<'\n"
    "Line breaks are ignored; lines starting with # are comments. Example:\n"
    "  quorvelin --headless --keys '<Dump>3<Dump><Esc><Esc>'\n";

// Runs the application on a machine with the host's sound card (when one opens) and keeps the
// run-time error report, if any, for after the front end has given the terminal back.
struct Application {
  app::Settings settings;
  bool withAudio = true;
  std::string report;
  std::string unsaved;  // the application file's bytes when it could not be written

  int operator()(pc::Machine& machine) {
    std::optional<host::sdl::Audio> audio;
    if (withAudio) audio.emplace(machine);
    app::RunResult result = app::RunQuorvelin(machine, settings);
    report = result.report;
    unsaved = result.unsavedApplication;
    return result.exitCode;
  }
};

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{
      "Quorvelin - apply for membership of the Quorvelin BBS group.\n"
      "Choose a position, fill in the form, press F10 and upload the file it writes.",
      "quorvelin"};
  cli.set_version_flag("--version", std::string("quorvelin ") + kVersion);
  cli.footer(
      "Settings come from built-in defaults, then a TOML file (--config, else ./quorvelin.toml,\n"
      "else $XDG_CONFIG_HOME/quorvelin/config.toml) with the keys board_name, board_number and\n"
      "guest_password, then QUORVELIN_BOARD_NAME, QUORVELIN_BOARD_NUMBER and\n"
      "QUORVELIN_GUEST_PASSWORD, then the flags. Exit codes: 0 orderly end, 2 bad settings or\n"
      "options, 128+n after signal n, a DOS error number when the application file cannot be\n"
      "written (101 disk write error, 5 access denied, 3 path not found, 150 write protected).");

  app::LaunchOptions launch;
  app::AddOptions(cli, launch);

  bool noMouse = false;
  cli.add_flag("--no-mouse", noMouse, "No mouse driver; in a terminal, leave the mouse to it");

  std::string charset = "utf8", colours;
  auto* terminalGroup = cli.add_option_group("Terminal", "The terminal front end (the default)");
  terminalGroup->add_option("--charset", charset, "Characters as utf8 or as raw cp437 bytes")
      ->check(CLI::IsMember({"utf8", "cp437"}));
  terminalGroup->add_option("--colours,--colors", colours,
                            "Colour mode: truecolor, 256, 16 or mono (default: from COLORTERM, "
                            "TERM and NO_COLOR)");

  bool window = false, squarePixels = false, smooth = false, fullscreen = false;
  std::string screenshotDir, fontFile;
  auto* windowGroup = cli.add_option_group("Window", "The SDL2 window front end");
  windowGroup->add_flag("--window", window, "Show the program in a window, as a VGA monitor did");
  windowGroup->add_flag("--square-pixels", squarePixels,
                        "Show 720x400 with square pixels, not 4:3");
  windowGroup->add_flag("--smooth", smooth, "Smooth scaling instead of whole pixels");
  windowGroup->add_flag("--fullscreen", fullscreen, "Start in fullscreen (Alt-Enter toggles)");
  windowGroup
      ->add_option("--screenshot-dir", screenshotDir,
                   "Where Print Screen or Ctrl-Alt-P writes PNG screenshots")
      ->check(CLI::ExistingDirectory);
  windowGroup
      ->add_option("--font", fontFile, "PSF font to draw with (default: console-data's 8x16)")
      ->check(CLI::ExistingFile);

  bool headless = false, dumpAtExit = false, scriptHelp = false;
  std::string keys, scriptFile, dumpFile;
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
  headlessGroup->add_flag("--help-script", scriptHelp, "Explain the script syntax and exit");

  std::string doorFile, saveDir;
  double idleMinutes = 5;
  std::optional<double> timeLimit;
  bool doorStdio = false;
  auto* doorGroup =
      cli.add_option_group("Door", "A BBS door: one caller, the file saved on the board");
  doorGroup
      ->add_option("--door", doorFile,
                   "Run as a door for the caller of this drop file (DOOR32.SYS or DOOR.SYS)")
      ->type_name("DROPFILE");
  doorGroup
      ->add_option("--save-dir", saveDir,
                   "Directory the application file is saved in (default: the current one)")
      ->type_name("DIR");
  doorGroup
      ->add_option("--idle-minutes", idleMinutes,
                   "Door: end the session after this long without a key (0: never)")
      ->capture_default_str()
      ->type_name("MINUTES")
      ->check(CLI::NonNegativeNumber);
  doorGroup
      ->add_option_function<double>(
          "--time-limit", [&timeLimit](double v) { timeLimit = v; },
          "Door: at most this many minutes, even when the drop file allows more")
      ->check(CLI::NonNegativeNumber)
      ->type_name("MINUTES");
  doorGroup->add_flag("--stdio", doorStdio,
                      "Door: the caller is on standard I/O whatever the drop file's comm type");

  CLI11_PARSE(cli, argc, argv);

  // A host file-size limit must show as the DOS program's disk write error, not kill the process.
  std::signal(SIGXFSZ, SIG_IGN);

  if (scriptHelp) {
    std::cout << kScriptHelp;
    return 0;
  }

  Application application;
  if (auto error = app::ResolveSettings(launch, application.settings)) {
    std::cerr << "quorvelin: " << *error << "\n";
    return app::kSettingsErrorExitCode;
  }
  pc::MachineOptions machineOptions;
  machineOptions.mouse = !noMouse;
  if (!saveDir.empty()) {
    if (auto error = host::door::CheckSaveDirectory(saveDir)) {
      std::cerr << "quorvelin: " << *error << "\n";
      return 2;
    }
    machineOptions.directory = saveDir;
  }

  int exitCode = 0;
  if (!doorFile.empty()) {
    if (window || headless || !keys.empty() || !scriptFile.empty()) {
      std::cerr
          << "quorvelin: --door runs in the caller's terminal, not with --window or a script\n";
      return 2;
    }
    const host::door::DropFileResult drop = host::door::ReadDropFile(doorFile);
    if (!drop.file) {
      std::cerr << "quorvelin: " << drop.error << "\n";
      return 2;
    }
    const host::door::ConnectionResult connection =
        host::door::OpenConnection(doorFile, *drop.file, doorStdio);
    if (!connection.connection) {
      std::cerr << "quorvelin: " << connection.error << "\n";
      return 2;
    }
    // The drop file is outside input: its alias reaches the screen and the file only sanitised.
    app::DoorSettings door;
    door.Alias =
        app::SanitiseAlias(drop.file->alias.empty() ? drop.file->realName : drop.file->alias);
    door.Node = static_cast<unsigned>(drop.file->node);
    application.settings.Door = door;
    application.withAudio = false;
    machineOptions.mouse = false;
    exitCode = host::door::RunDoor(host::door::MakeDoorOptions(*drop.file, *connection.connection,
                                                               timeLimit, idleMinutes),
                                   std::ref(application), machineOptions)
                   .exitCode;
  } else if (headless || !keys.empty() || !scriptFile.empty()) {
    std::string text = keys;
    if (!scriptFile.empty()) {
      auto file = ReadFile(scriptFile);
      if (!file) {
        std::cerr << "quorvelin: cannot read the script " << scriptFile << "\n";
        return 2;
      }
      text += *file;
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
        std::cerr << "quorvelin: cannot write screen dumps to " << dumpFile << "\n";
        return 2;
      }
      options.dumpOut = &dumpStream;
    }
    // The virtual clock runs far faster than real time: no sound card.
    application.withAudio = false;
    exitCode = host::headless::RunHeadless(options, std::ref(application), machineOptions).exitCode;
  } else if (window) {
    host::window::WindowOptions options;
    options.aspect43 = !squarePixels;
    options.smoothScaling = smooth;
    options.fullscreen = fullscreen;
    options.mouse = !noMouse;
    if (!screenshotDir.empty()) options.screenshotDir = screenshotDir;
    if (!fontFile.empty()) options.fontPath = fontFile;
    std::string error;
    auto result = host::sdl::RunInWindow(options, std::ref(application), machineOptions, error);
    if (!result) {
      std::cerr << "quorvelin: " << error << "\n";
      return 1;
    }
    exitCode = *result;
  } else {
    host::terminal::TerminalOptions options;
    options.mouse = !noMouse;
    options.charset =
        charset == "cp437" ? host::terminal::Charset::Cp437 : host::terminal::Charset::Utf8;
    if (!colours.empty()) {
      options.colours = host::terminal::ParseColourMode(colours);
      if (!options.colours) {
        std::cerr << "quorvelin: --colours takes truecolor, 256, 16 or mono\n";
        return 2;
      }
    }
    exitCode = host::terminal::RunInTerminal(options, std::ref(application), machineOptions);
  }
  if (!application.report.empty()) std::cerr << application.report << "\n";
  if (!application.unsaved.empty()) {
    // In a door standard output may be the caller's line: the text goes to the board's log.
    const bool raw = charset == "cp437" && doorFile.empty();
    std::cerr << "The application was not saved; its text follows, to be saved by hand.\n";
    (doorFile.empty() ? std::cout : std::cerr)
        << app::ApplicationTextForConsole(application.unsaved, raw) << std::flush;
  }
  return exitCode;
}
