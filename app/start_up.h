#pragma once
// Start-up, from the first console line to the text mode the menu is drawn in: break checking off,
// the disk-space check, the music module's block, the palette captured, the sound decision (with
// its console questions) and the music started, the fade-out and the mode set.

#include <array>
#include <cstdint>
#include <optional>

#include "app/module_block.h"
#include "app/resources.h"
#include "app/services.h"
#include "app/session_policy.h"
#include "app/settings.h"
#include "app/sound_panel.h"
#include "app/sound_port.h"

namespace app {

// What start-up leaves for the rest of the run.
struct StartUpState {
  bool SoundAvailable = false;              // music may be used in this run
  uint16_t ModuleSegment = 0;               // paragraph of the heap copy of the music module
  std::array<uint8_t, 3> SavedDacEntry5{};  // red, green, blue after the text mode was set
};

class StartUp {
 public:
  StartUp(Services& services, const Settings& settings, const SessionPolicy& session,
          SoundPort& sound);

  // nullopt when the disk check halted the program (its two console lines written). The module
  // goes into `block`, and `panel` starts the music when there is sound.
  std::optional<StartUpState> RunStartUp(ModuleBlock& block, SoundPanel& panel);

 private:
  bool DecideSound();
  // Reads console keys until Y, N or Enter (upper-cased, extended keys skipped) and echoes it.
  uint8_t AskYesNo();

  Services& m_;
  const Settings& settings_;
  const SessionPolicy& session_;
  SoundPort& sound_;
};

}  // namespace app
