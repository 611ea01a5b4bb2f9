/*
 * Forwards the port's five operations unchanged to the sound kit, which is held by reference and
 * so must outlive the KitSound object.
 */
#include "app/sound_port.h"

#include "env/sound_kit.h"

namespace app {

uint16_t KitSound::DetectSoundCard() { return kit_.DetectSoundCard(); }
uint16_t KitSound::PlayModule(uint16_t moduleSegment, uint16_t sampleRate) {
  return kit_.PlayModule(moduleSegment, sampleRate);
}
void KitSound::StopModule() { kit_.StopModule(); }
uint16_t KitSound::GetLevels() { return kit_.GetLevels(); }
void KitSound::SetLevels(uint8_t volumeFactor, uint8_t amplification) {
  kit_.SetLevels(volumeFactor, amplification);
}

}  // namespace app
