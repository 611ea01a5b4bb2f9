#pragma once
// The program's entry for the front ends: the settings from the command line, the config file and
// the environment, and the whole run on a machine.
//
//   app::LaunchOptions options;
//   ... fill options from the command line ...
//   app::Settings settings;
//   if (auto error = app::ResolveSettings(options, settings)) { print *error; return 2; }
//   app::RunResult result = app::RunQuorvelin(machine, settings);
//   // once the terminal is restored: print result.report when it is not empty
//   return result.exitCode;

#include "app/program.h"
#include "app/settings.h"
#include "pc/machine.h"

namespace app {

// Exit code of a run stopped before anything is drawn because a setting is bad.
inline constexpr int kSettingsErrorExitCode = 2;

// The whole program with the embedded screens and music and the sound kit on the machine's
// audio output. Returns 0 on every orderly end; after a run-time error its number and the report.
RunResult RunQuorvelin(pc::Machine& machine, const Settings& settings);

}  // namespace app
