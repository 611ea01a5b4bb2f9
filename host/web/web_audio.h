#pragma once
// The machine's sound card in a browser: Web Audio, unsigned 8-bit mono at the program's rate
// (18050 Hz), played by an audio worklet that the page feeds with blocks rendered here, on the
// program's thread while it waits. The PC speaker's square wave is mixed into the same stream.
//
// The page has one thread for the program and for these blocks, so the mixer never runs while
// the program is between a Lock and an Unlock: those only count, for Start and Stop.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "host/audio/speaker_tone.h"
#include "pc/audio.h"
#include "pc/machine.h"

namespace host::web {

class WebAudioOutput final : public pc::AudioOutput {
 public:
  // Samples in a block the page asks for: 1024 is 57 ms at 18050 Hz.
  static constexpr uint32_t kBlockSamples = 1024;

  // Becomes the machine's audio output when the browser has Web Audio.
  explicit WebAudioOutput(pc::Machine& machine, uint32_t rate = 18050);
  ~WebAudioOutput() override;
  WebAudioOutput(const WebAudioOutput&) = delete;
  WebAudioOutput& operator=(const WebAudioOutput&) = delete;

  bool Start(uint32_t rate, std::function<void(uint8_t* samples, size_t count)> render) override;
  void Stop() override;
  void Lock() override { ++lockDepth_; }
  void Unlock() override {
    if (lockDepth_ > 0) --lockDepth_;
  }
  bool Available() override { return available_; }
  // The speaker is about to sound: the page's audio opens first.
  void SpeakerChanging(uint32_t hz) override;

  // The next `count` samples as floats in -1..1, for the worklet; valid until the next call.
  const float* Render(size_t count);

 private:
  bool Open(uint32_t rate);
  void Close();

  pc::Machine& machine_;
  uint32_t defaultRate_;
  bool available_ = false;
  bool open_ = false;
  uint32_t rate_ = 0;
  int lockDepth_ = 0;
  std::function<void(uint8_t*, size_t)> render_;
  std::optional<host::audio::SpeakerTone> tone_;
  std::vector<uint8_t> samples_;
  std::vector<float> floats_;
};

}  // namespace host::web
