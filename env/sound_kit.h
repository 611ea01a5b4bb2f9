#pragma once
// The sound kit: plays the music module from the machine's memory through the machine's audio
// output (its "sound card"), looping, in the background until stopped. Five operations:
//
//   env::SoundKit kit(machine);
//   if (kit.DetectSoundCard() == 0) kit.PlayModule(ModuleSegment, 18050);
//   uint16_t levels = kit.GetLevels();        // low byte VolumeFactor, high byte Amplification
//   kit.SetLevels(volumeFactor, amplification);
//   kit.StopModule();                          // also done by the destructor
//
// The mixing runs on the output's own thread (on a PC, the sound card's interrupt); every
// operation takes the output's lock, where a DOS program would disable interrupts, so the mixer
// never sees a half-made change. The module must stay in place until StopModule.

#include <cstdint>

#include "env/module_player.h"
#include "pc/machine.h"

namespace env {

// PlayModule results other than 0. The program ignores them; tests and tools read them.
enum SoundKitResult : uint16_t {
  kSoundOk = 0,
  kSoundAlreadyPlaying = 1,
  // 2..4: the module was refused (PlaybackResult: bad magic, bad module, bad rate)
  kSoundNoCard = 5,  // DetectSoundCard has not succeeded, or the output would not start
};

class SoundKit {
 public:
  explicit SoundKit(pc::Machine& machine) : machine_(machine) {}
  ~SoundKit();
  SoundKit(const SoundKit&) = delete;
  SoundKit& operator=(const SoundKit&) = delete;

  // 0 when the machine has an audio output that can open its device; non-zero otherwise.
  uint16_t DetectSoundCard();

  // Starts the module at `segment`:0 from its first order with both levels from its header.
  // Non-zero, with nothing started, when music is already playing, when the module does not
  // begin with 44h 53h 4Dh 10h or is damaged, or when no card was detected.
  uint16_t PlayModule(uint16_t segment, uint16_t rate);

  // Stops the music; when it returns the mixer no longer runs and the card is silent (the
  // output stays open for the speaker). Does nothing when no music plays, so every way out of
  // the program may call it.
  void StopModule();

  // Low byte VolumeFactor, high byte Amplification.
  uint16_t GetLevels();
  // Both take effect at once, also while the music plays.
  void SetLevels(uint8_t volumeFactor, uint8_t amplification);

  bool Playing() const { return playing_; }

 private:
  // Holds the output's lock (as CLI did) for the lifetime of the guard; no-op without output.
  class Guard {
   public:
    explicit Guard(pc::AudioOutput* output) : output_(output) {
      if (output_) output_->Lock();
    }
    ~Guard() {
      if (output_) output_->Unlock();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    pc::AudioOutput* output_;
  };

  pc::Machine& machine_;
  pc::AudioOutput* output_ = nullptr;  // the output the music was started on
  bool detected_ = false;
  bool playing_ = false;
  PlaybackContext context_{};
};

}  // namespace env
