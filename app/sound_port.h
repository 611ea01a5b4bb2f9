#pragma once
// The program's hold on the sound kit: the kit's five operations behind an interface, so that
// the program runs with the real kit or with a recording one in tests.

#include <cstdint>

namespace env {
class SoundKit;
}

namespace app {

class SoundPort {
 public:
  virtual ~SoundPort() = default;
  // 0 when a card was found and the kit is ready.
  virtual uint16_t DetectSoundCard() = 0;
  // Starts the module at `moduleSegment`:0; the result is not examined by the program.
  virtual uint16_t PlayModule(uint16_t moduleSegment, uint16_t sampleRate) = 0;
  virtual void StopModule() = 0;
  // Low byte VolumeFactor, high byte Amplification.
  virtual uint16_t GetLevels() = 0;
  virtual void SetLevels(uint8_t volumeFactor, uint8_t amplification) = 0;
};

// The kit of env/ playing through the machine's audio output.
class KitSound : public SoundPort {
 public:
  explicit KitSound(env::SoundKit& kit) : kit_(kit) {}
  uint16_t DetectSoundCard() override;
  uint16_t PlayModule(uint16_t moduleSegment, uint16_t sampleRate) override;
  void StopModule() override;
  uint16_t GetLevels() override;
  void SetLevels(uint8_t volumeFactor, uint8_t amplification) override;

 private:
  env::SoundKit& kit_;
};

}  // namespace app
