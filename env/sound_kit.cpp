#include "env/sound_kit.h"

#include <algorithm>

namespace env {

SoundKit::~SoundKit() { StopModule(); }

uint16_t SoundKit::DetectSoundCard() {
  pc::AudioOutput* output = machine_.Audio();
  detected_ = output != nullptr && output->Available();
  return detected_ ? 0 : 1;
}

uint16_t SoundKit::PlayModule(uint16_t segment, uint16_t rate) {
  pc::AudioOutput* output = machine_.Audio();
  if (playing_) return kSoundAlreadyPlaying;
  if (!detected_ || output == nullptr) return kSoundNoCard;
  {
    Guard guard(output);
    // The module's bytes as the program left them: from segment:0 on, as long as the longest
    // module or up to the end of memory, whichever comes first.
    const auto base = static_cast<pc::Linear>(segment * module_format::kParagraph);
    const size_t room = std::min<size_t>(module_format::kMaxLength, pc::kAddressSpace - base);
    const uint16_t result = StartPlayback(context_, machine_.Mem().Span(base, room), rate);
    if (result != kPlaybackStarted) return result;
  }
  PlaybackContext* context = &context_;
  if (!output->Start(rate, [context](uint8_t* samples, size_t count) {
        RenderPlayback(*context, samples, count);
      })) {
    Guard guard(output);
    StopPlayback(context_);
    return kSoundNoCard;
  }
  output_ = output;
  playing_ = true;
  return kSoundOk;
}

void SoundKit::StopModule() {
  if (!playing_) return;
  // Called without the guard: under a lock the SDL output would only drop its callback and leave
  // the device open.
  output_->Stop();  // when it returns the mixer is not running and will not run again
  StopPlayback(context_);
  playing_ = false;
  output_ = nullptr;
}

uint16_t SoundKit::GetLevels() {
  Guard guard(playing_ ? output_ : nullptr);
  // Factor 40h with amplification 10h gives 1040h.
  return static_cast<uint16_t>(context_.VolumeFactor | (context_.Amplification << 8));
}

void SoundKit::SetLevels(uint8_t volumeFactor, uint8_t amplification) {
  Guard guard(playing_ ? output_ : nullptr);
  // Levels set before PlayModule are lost, because StartPlayback reloads both from the module's
  // header.
  context_.VolumeFactor = volumeFactor;
  context_.Amplification = amplification;
}

}  // namespace env
