#pragma once
// The machine's sound card on the host: SDL2's audio subsystem (SDL_INIT_AUDIO only, so it works
// with or without a window), unsigned 8-bit mono at 18050 Hz. The music's mixer runs in SDL's
// audio callback; the PC speaker's square wave is mixed into the same stream.
//
// A front end makes one right after the machine, and it becomes the machine's audio output when
// a device opens (otherwise the machine has no sound card):
//
//   pc::Machine machine(clock);
//   host::audio::SdlAudioOutput audio(machine);   // machine.Audio() == &audio if it opened
//   ... run the program; its sound kit plays through machine.Audio() ...
//
// Declare it after the machine and before the program's sound kit, so that it is destroyed
// after the kit has stopped the music and before the machine goes. SDL_AUDIODRIVER chooses the
// driver as usual ("disk" with SDL_DISKAUDIOFILE records to a file).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/audio/audio_device.h"
#include "host/audio/speaker_tone.h"
#include "pc/audio.h"
#include "pc/machine.h"

namespace host::audio {

struct SdlAudioOptions {
  uint32_t rate = 18050;  // samples per second
  // Samples per callback: 1024 is 56.7 ms at 18050 Hz, so the callback runs about 18 times a
  // second while a device is open (SDL may convert to the device's own rate and block size
  // behind it); level changes and the speaker still land within one block.
  uint16_t bufferSamples = 1024;
};

class SdlAudioOutput final : public pc::AudioOutput {
 public:
  // On SDL's audio; a test passes a fake `device`.
  explicit SdlAudioOutput(pc::Machine& machine, SdlAudioOptions options = {},
                          std::unique_ptr<AudioDevice> device = SdlAudioDevice());
  ~SdlAudioOutput() override;
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  // Installs `render` as the music source (replacing any); reopens the device when `rate`
  // differs from the one it runs at. Not to be called while holding Lock().
  bool Start(uint32_t rate, std::function<void(uint8_t* samples, size_t count)> render) override;
  // Removes the music source; when it returns `render` does not run and will not run again.
  void Stop() override;
  // The device's lock: the callback does not run while it is held. Recursive.
  void Lock() override;
  void Unlock() override;
  // True when a device could be opened. The device, and SDL's audio subsystem with it, is open
  // only while music plays or the speaker has sounded since: with nothing to play, no audio
  // thread (nor SDL's hot-plug thread) wakes the machine.
  bool Available() override { return available_; }
  // Opens the device when the speaker starts to sound while nothing plays.
  void SpeakerChanging(uint32_t hz) override;
  bool DeviceOpen() const { return device_ != 0; }

  // Why no device opened (SDL's message), empty when one did.
  const std::string& Error() const { return error_; }
  // The rate the device runs at.
  uint32_t Rate() const { return rate_; }

 private:
  static void Callback(void* self, uint8_t* stream, int length);
  bool Open(uint32_t rate);
  void Close();

  pc::Machine& machine_;
  SdlAudioOptions options_;
  std::unique_ptr<AudioDevice> audio_;
  bool subsystemOpen_ = false;
  bool available_ = false;
  int lockDepth_ = 0;    // Lock() calls not yet undone
  int deviceLocks_ = 0;  // of those, the ones that locked an open device
  uint32_t device_ = 0;  // the open device, 0 = none
  uint32_t rate_ = 0;
  std::string error_;
  // Both touched by the callback, under the device lock.
  std::function<void(uint8_t*, size_t)> render_;
  SpeakerTone tone_;
};

}  // namespace host::audio
