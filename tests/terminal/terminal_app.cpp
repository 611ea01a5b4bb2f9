// The application itself through the terminal front end, as the quorvelin executable runs it
// in a terminal: settings from their usual sources, the run on the terminal's machine, the run's
// report printed once the terminal is restored. The end-to-end tests type whole applications
// into it in a pty.

#include <cstdio>
#include <exception>

#include "app/quorvelin.h"
#include "host/terminal/terminal_host.h"

int main() {
  app::Settings settings;
  if (auto error = app::ResolveSettings(app::LaunchOptions{}, settings)) {
    std::fprintf(stderr, "terminal_app: %s\n", error->c_str());
    return app::kSettingsErrorExitCode;
  }
  app::RunResult result;
  int exitCode = 0;
  try {
    exitCode = host::terminal::RunInTerminal({}, [&](pc::Machine& machine) {
      result = app::RunQuorvelin(machine, settings);
      return result.exitCode;
    });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "terminal_app: %s\n", e.what());
    return 1;
  }
  if (!result.report.empty()) std::fprintf(stderr, "%s\n", result.report.c_str());
  return exitCode;
}
