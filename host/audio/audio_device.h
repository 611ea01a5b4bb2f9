#pragma once
// What the audio output needs of the host's audio: SDL's audio subsystem and one device on it
// (SdlAudioDevice), or a test's fake. A device runs `callback` on a thread of its own, never
// while it is locked.

#include <cstdint>
#include <memory>
#include <string>

namespace host::audio {

class AudioDevice {
 public:
  using Callback = void (*)(void* user, uint8_t* stream, int length);

  virtual ~AudioDevice() = default;
  // The audio subsystem; Start is false with `error` set when it cannot run.
  virtual bool StartSubsystem(std::string& error) = 0;
  virtual void StopSubsystem() = 0;
  // Opens a device playing unsigned 8-bit mono at `rate`, `samples` per callback, paused; 0 with
  // `error` set when none opens.
  virtual uint32_t Open(uint32_t rate, uint16_t samples, Callback callback, void* user,
                        std::string& error) = 0;
  virtual void Close(uint32_t device) = 0;  // waits for a running callback to return
  virtual void Play(uint32_t device) = 0;   // unpauses
  virtual void Lock(uint32_t device) = 0;   // recursive
  virtual void Unlock(uint32_t device) = 0;
};

// SDL2's: SDL_INIT_AUDIO only, so it works with or without a window; SDL_AUDIODRIVER chooses the
// driver as usual.
std::unique_ptr<AudioDevice> SdlAudioDevice();

}  // namespace host::audio
