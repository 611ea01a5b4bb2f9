/*
 * Runs the application once on a given machine, keeping its outcome in the Application object, and
 * reports refusals.
 */
#include "host/front_ends.h"

#include <iostream>

#include "app/quorvelin.h"
#include "host/sdl/sdl_loader.h"

namespace host {

int Application::operator()(pc::Machine& machine) {
  // Declared outside the `if` so that sound lasts until the run returns.
  std::optional<host::sdl::Audio> audio;
  if (withAudio) audio.emplace(machine);
  app::RunResult result = app::RunQuorvelin(machine, settings);
  report = result.report;
  unsaved = result.unsavedApplication;
  return result.exitCode;
}

int Refuse(const std::string& error) {
  std::cerr << "quorvelin: " << error << "\n";
  return app::kSettingsErrorExitCode;
}

}  // namespace host
