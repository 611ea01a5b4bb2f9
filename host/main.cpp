// quorvelin: the application on the virtual PC, shown by one of the front ends: the terminal it
// was started from (default), an SDL2 window (--window), a headless scripted run, or a BBS
// caller's terminal as a door (--door); or the receiver of the web page's applications
// (--receive).

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "app/quorvelin.h"
#include "host/command_line.h"
#include "host/door/door.h"
#include "host/headless/headless_host.h"
#include "host/receive/receive_loader.h"
#include "host/sdl/sdl_loader.h"
#include "host/terminal/terminal_host.h"
#include "host/window/window_host.h"
#include "pc/directory_volume.h"

namespace {

constexpr const char* kVersion = QUORVELIN_VERSION;  // CMake's project version

constexpr const char* kScriptHelp =
    "Scripts are typed as they stand, plus names in angle brackets:\n"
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
  const host::CommandLineResult parsed =
      host::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), kVersion);
  if (!parsed.commandLine) {
    std::cout << parsed.out;
    std::cerr << parsed.error;
    return parsed.exitCode;
  }
  const host::CommandLine& line = *parsed.commandLine;

  // A host file-size limit must show as the DOS program's disk write error, not kill the process.
  std::signal(SIGXFSZ, SIG_IGN);

  if (line.scriptHelp) {
    std::cout << kScriptHelp;
    return 0;
  }

  Application application;
  if (auto error = app::ResolveSettings(line.launch, application.settings)) {
    std::cerr << "quorvelin: " << *error << "\n";
    return app::kSettingsErrorExitCode;
  }
  pc::MachineOptions machineOptions;
  machineOptions.mouse = !line.noMouse;
  if (!line.saveDir.empty()) {
    if (auto error = host::door::CheckSaveDirectory(line.saveDir)) {
      std::cerr << "quorvelin: " << *error << "\n";
      return app::kSettingsErrorExitCode;
    }
  }
  if (line.frontEnd == host::FrontEnd::Receive) {
    std::string error;
    const auto result = host::receive::RunReceiver(line.receive, application.settings, line.saveDir,
                                                   geteuid(), error);
    if (!result) std::cerr << "quorvelin: " << error << "\n";
    return result.value_or(app::kSettingsErrorExitCode);
  }
  // The program's drive: --save-dir, else the current directory.
  std::filesystem::path drive = line.saveDir;
  if (drive.empty()) {
    std::error_code gone;
    drive = std::filesystem::current_path(gone);
    if (gone) {
      std::cerr << "quorvelin: the current directory cannot be used (" << gone.message()
                << "): start the program in one that exists, or name one with --save-dir\n";
      return app::kSettingsErrorExitCode;
    }
  }
  machineOptions.volume = std::make_shared<pc::DirectoryVolume>(drive);
  // The terminal front end reads the keyboard from standard input; the others do not need it.
  if (line.frontEnd == host::FrontEnd::Terminal && !isatty(STDIN_FILENO)) {
    std::cerr << "quorvelin: standard input is not a terminal, and the program runs in a "
                 "terminal; for a run without one use --window, --headless --script FILE, or "
                 "--door DROPFILE for a BBS caller\n";
    return app::kSettingsErrorExitCode;
  }
  // ... and draws its screen on standard output: into a file or a pipe it would be garbage.
  if (line.frontEnd == host::FrontEnd::Terminal && !isatty(STDOUT_FILENO)) {
    std::cerr << "quorvelin: standard output is not a terminal, and the program draws its screen "
                 "there; for screen dumps in a file or a pipe use --headless (with --keys or "
                 "--script)\n";
    return app::kSettingsErrorExitCode;
  }

  int exitCode = 0;
  if (line.frontEnd == host::FrontEnd::Door) {
    const host::door::DropFileResult drop = host::door::ReadDropFile(line.doorFile);
    if (!drop.file) {
      std::cerr << "quorvelin: " << drop.error << "\n";
      return app::kSettingsErrorExitCode;
    }
    const host::door::ConnectionResult connection =
        host::door::OpenConnection(line.doorFile, *drop.file, line.doorStdio);
    if (!connection.connection) {
      std::cerr << "quorvelin: " << connection.error << "\n";
      return app::kSettingsErrorExitCode;
    }
    // The drop file is outside input: its alias reaches the screen and the file only sanitised.
    app::DoorSettings door;
    door.Alias =
        app::SanitiseAlias(drop.file->alias.empty() ? drop.file->realName : drop.file->alias);
    door.Node = static_cast<unsigned>(drop.file->node);
    application.settings.Door = door;
    application.withAudio = false;
    machineOptions.mouse = false;
    host::door::DoorOptions doorOptions = host::door::MakeDoorOptions(
        *drop.file, *connection.connection, line.timeLimitMinutes, line.idleMinutes);
    doorOptions.charset = line.charset;
    doorOptions.colours = line.colours;
    exitCode = host::door::RunDoor(doorOptions, std::ref(application), machineOptions).exitCode;
  } else if (line.frontEnd == host::FrontEnd::Headless) {
    std::string text = line.keys;
    if (!line.scriptFile.empty()) {
      auto file = ReadFile(line.scriptFile);
      if (!file) {
        std::cerr << "quorvelin: cannot read the script " << line.scriptFile << "\n";
        return app::kSettingsErrorExitCode;
      }
      text += *file;
    }
    auto script = host::headless::ParseScript(text);
    if (!script.error.empty()) {
      std::cerr << "quorvelin: " << script.error << "\n";
      return app::kSettingsErrorExitCode;
    }
    std::ofstream dumpStream;
    host::headless::HeadlessOptions options;
    options.script = std::move(script.items);
    options.keyIntervalMs = line.keyIntervalMs;
    options.dumpAtExit = line.dumpAtExit;
    options.dumpOut = &std::cout;
    if (!line.dumpFile.empty()) {
      dumpStream.open(line.dumpFile, std::ios::binary | std::ios::trunc);
      if (!dumpStream) {
        std::cerr << "quorvelin: cannot write screen dumps to " << line.dumpFile << "\n";
        return app::kSettingsErrorExitCode;
      }
      options.dumpOut = &dumpStream;
    }
    // The virtual clock runs far faster than real time: no sound card.
    application.withAudio = false;
    exitCode = host::headless::RunHeadless(options, std::ref(application), machineOptions).exitCode;
  } else if (line.frontEnd == host::FrontEnd::Window) {
    static_assert(host::window::kBadFontExitCode == app::kSettingsErrorExitCode);
    host::window::WindowOptions options;
    options.aspect43 = !line.squarePixels;
    options.smoothScaling = line.smooth;
    options.fullscreen = line.fullscreen;
    options.mouse = !line.noMouse;
    if (!line.screenshotDir.empty()) options.screenshotDir = line.screenshotDir;
    if (!line.fontFile.empty()) options.fontPath = line.fontFile;
    std::string error;
    auto result = host::sdl::RunInWindow(options, std::ref(application), machineOptions, error);
    if (!result) {
      std::cerr << "quorvelin: " << error << "\n";
      return host::window::kNoWindowExitCode;
    }
    exitCode = *result;
  } else {
    host::terminal::TerminalOptions options;
    // Mouse reports take the terminal's own selection away: only on request.
    options.mouse = line.mouse;
    options.charset = line.charset;
    options.colours = line.colours;
    exitCode = host::terminal::RunInTerminal(options, std::ref(application), machineOptions);
  }
  if (!application.report.empty()) std::cerr << application.report << "\n";
  if (!application.unsaved.empty()) {
    // In a door standard output may be the caller's line: the text goes to the board's log.
    const bool door = line.frontEnd == host::FrontEnd::Door;
    const bool raw = line.charset == host::terminal::Charset::Cp437 && !door;
    std::cerr << "The application was not saved; its text follows, to be saved by hand.\n";
    (door ? std::cerr : std::cout)
        << app::ApplicationTextForConsole(application.unsaved, raw) << std::flush;
  }
  return exitCode;
}
