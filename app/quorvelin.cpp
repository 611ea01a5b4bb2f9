/*
 * Joins the embedded resources and a sound kit to one Program and runs it.
 */
#include "app/quorvelin.h"

#include "env/sound_kit.h"

namespace app {

RunResult RunQuorvelin(pc::Machine& machine, const Settings& settings) {
  env::SoundKit kit(machine);
  KitSound sound(kit);
  Program program(machine, settings, sound, EmbeddedResources());
  return program.Run();
}

}  // namespace app
