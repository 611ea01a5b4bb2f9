#pragma once
// The whole run: start-up, then menu cycles (main menu, form entry, abbreviation box and saving,
// closing box) until the exit screen or a stop on the way, and one teardown on every way out.
// Each screen is a type of its own with the state it owns; the Program holds them over one
// machine and passes each what the others decided.

#include <memory>
#include <optional>
#include <string>

#include "app/abbreviation_box.h"
#include "app/closing_box.h"
#include "app/exit_screen.h"
#include "app/form_entry.h"
#include "app/main_menu.h"
#include "app/module_block.h"
#include "app/resources.h"
#include "app/services.h"
#include "app/session_policy.h"
#include "app/settings.h"
#include "app/sound_panel.h"
#include "app/sound_port.h"
#include "app/start_up.h"
#include "pc/machine.h"

namespace app {

// How a run ended. `report` is empty on every orderly end; after a run-time error it holds the
// run-time library's report, for the front end to show once it has given the terminal back.
// When that error stopped the application file being written, `unsavedApplication` holds the
// file's bytes as they would have been written (CP437, CR LF line ends), so that the answers can
// still be saved by hand, and `unsavedFileName` the DOS name it was to have.
struct RunResult {
  int exitCode = 0;
  std::string report;
  std::string unsavedApplication;
  std::string unsavedFileName;
};

// Exit code of the halt at start-up when the drive has too little free space for the file.
inline constexpr int kDiskSpaceExitCode = 1;

class Program {
 public:
  Program(pc::Machine& machine, const Settings& settings, SoundPort& sound,
          const Resources& resources);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The whole program from start-up to the exit screen (or a stop on the way). Catches the
  // run-time errors and the front end's stop; kept out of line, with the session it catches
  // from, because the web build catches exceptions only in functions it names.
  [[gnu::noinline]] RunResult Run();

  // One menu cycle: the menu, the chosen form, and from F10 to the closing box. False once the
  // program has shown the exit screen and is to end.
  bool RunMainMenu();

  // What the run left, for tests that look inside.
  const StartUpState& StartUpResult() const { return started_; }
  const SoundPanelState& Sound() const { return panel_.State(); }
  const ModuleBlock& Block() const { return block_; }
  const screen::Palette& PaletteUnit() const { return services_.palette; }

 private:
  // Start-up, then menu cycles until the exit screen.
  [[gnu::noinline]] void RunSession(RunResult& result);
  // From F10 to the closing box for `position`. False when the program is to end (the exit
  // screen has run).
  bool WriteApplication(Position position);
  // The one teardown, run on every way out: stops the music, gives back the module block and
  // turns break checking on again, DOS's and the console's own.
  void ReleaseSystem();

  Settings settings_;
  std::unique_ptr<SessionPolicy> session_;  // what differs between the PC and a door
  Resources resources_;
  Services services_;
  ModuleBlock block_;
  SoundPanel panel_;
  StartUp startUp_;
  MainMenu menu_;
  FormEntry form_;
  AbbreviationBox abbreviation_;
  ClosingBox closingBox_;
  ExitScreen exitScreen_;
  StartUpState started_;
};

}  // namespace app
