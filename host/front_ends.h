#pragma once
// The front ends as the program starts them. Each has one file with its group of options for the
// command line, the checks only it makes, and its run: terminal_front_end.cpp,
// window_front_end.cpp, headless_front_end.cpp, door_front_end.cpp, receive_front_end.cpp.

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

#include "app/settings.h"
#include "host/command_line.h"
#include "pc/machine.h"

namespace host {

// Runs the application on a machine with the host's sound card (when one opens) and keeps the
// run-time error report, if any, for after the front end has given the terminal back.
struct Application {
  app::Settings settings;
  bool withAudio = true;
  std::string report;
  std::string unsaved;  // the application file's bytes when it could not be written

  int operator()(pc::Machine& machine);
};

// Writes "quorvelin: `error`" on standard error; returns the exit code of bad options or
// settings.
int Refuse(const std::string& error);

// --charset and --colours, the terminal's group (the door and scripted runs take them too).
void AddTerminalOptions(CLI::App& cli, CommandLine& line);
int RunTerminalFrontEnd(const CommandLine& line, Application& application,
                        const pc::MachineOptions& machine);

void AddWindowOptions(CLI::App& cli, WindowCommandLine& window);
int RunWindowFrontEnd(const CommandLine& line, Application& application,
                      const pc::MachineOptions& machine);

void AddHeadlessOptions(CLI::App& cli, HeadlessCommandLine& headless);
const char* ScriptHelp();  // --help-script's text
int RunHeadlessFrontEnd(const CommandLine& line, Application& application,
                        const pc::MachineOptions& machine);

void AddDoorOptions(CLI::App& cli, DoorCommandLine& door);
// The refusals of options a door cannot take, once the front end is chosen; a door draws the
// ANSI-BBS screen in CP437 unless --charset asks for UTF-8.
std::optional<std::string> CheckDoorOptions(const CLI::App& cli, CommandLine& line);
int RunDoorFrontEnd(const CommandLine& line, Application& application, pc::MachineOptions machine);

void AddReceiveOptions(CLI::App& cli, receive::ReceiveOptions& options);
std::optional<std::string> CheckReceiveOptions(const CommandLine& line);
int RunReceiveFrontEnd(const CommandLine& line, const app::Settings& settings);

}  // namespace host
