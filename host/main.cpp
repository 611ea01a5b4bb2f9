// quorvelin: the application on the virtual PC, shown by one of the front ends: the terminal it
// was started from (default), an SDL2 window (--window), a headless scripted run, or a BBS
// caller's terminal as a door (--door); or the receiver of the web page's applications
// (--receive). Each front end's options and run are in its own file (front_ends.h); this only
// reads the command line and the settings, and chooses.

#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/quorvelin.h"
#include "host/command_line.h"
#include "host/door/door.h"
#include "host/front_ends.h"
#include "pc/directory_volume.h"

namespace {

constexpr const char* kVersion = QUORVELIN_VERSION;  // CMake's project version

// The program's drive: --save-dir, else the current directory; the refusal when neither is usable.
std::optional<std::filesystem::path> Drive(const host::CommandLine& line) {
  if (!line.saveDir.empty()) return std::filesystem::path(line.saveDir);
  std::error_code gone;
  std::filesystem::path drive = std::filesystem::current_path(gone);
  if (!gone) return drive;
  host::Refuse("the current directory cannot be used (" + gone.message() +
               "): start the program in one that exists, or name one with --save-dir");
  return std::nullopt;
}

int RunFrontEnd(const host::CommandLine& line, host::Application& application,
                const pc::MachineOptions& machine) {
  switch (line.frontEnd) {
    case host::FrontEnd::Door:
      return host::RunDoorFrontEnd(line, application, machine);
    case host::FrontEnd::Headless:
      return host::RunHeadlessFrontEnd(line, application, machine);
    case host::FrontEnd::Window:
      return host::RunWindowFrontEnd(line, application, machine);
    case host::FrontEnd::Terminal:
    case host::FrontEnd::Receive:  // not on a machine: see main
      break;
  }
  return host::RunTerminalFrontEnd(line, application, machine);
}

// After the front end has given the terminal back: the run-time error report, and the text of an
// application that could not be saved, to be saved by hand.
void ReportTheEnd(const host::CommandLine& line, const host::Application& application) {
  if (!application.report.empty()) std::cerr << application.report << "\n";
  if (application.unsaved.empty()) return;
  // In a door standard output may be the caller's line: the text goes to the board's log.
  const bool door = line.frontEnd == host::FrontEnd::Door;
  const bool raw = line.charset == host::terminal::Charset::Cp437 && !door;
  std::cerr << "The application was not saved; its text follows, to be saved by hand.\n";
  (door ? std::cerr : std::cout) << app::ApplicationTextForConsole(application.unsaved, raw)
                                 << std::flush;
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

  if (line.headless.scriptHelp) {
    std::cout << host::ScriptHelp();
    return 0;
  }
  host::Application application;
  if (auto error = app::ResolveSettings(line.launch, application.settings)) {
    return host::Refuse(*error);
  }
  if (!line.saveDir.empty()) {
    if (auto error = host::door::CheckSaveDirectory(line.saveDir)) return host::Refuse(*error);
  }
  if (line.frontEnd == host::FrontEnd::Receive) {
    return host::RunReceiveFrontEnd(line, application.settings);
  }
  const auto drive = Drive(line);
  if (!drive) return app::kSettingsErrorExitCode;
  pc::MachineOptions machine;
  machine.mouse = !line.noMouse;
  machine.volume = std::make_shared<pc::DirectoryVolume>(*drive);
  const int exitCode = RunFrontEnd(line, application, machine);
  ReportTheEnd(line, application);
  return exitCode;
}
