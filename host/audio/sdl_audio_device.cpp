/*
 * Puts the AudioDevice interface on SDL2's audio calls and holds no state of its own: the caller
 * keeps the device id and the order of calls, which is subsystem, Open, then Play, because SDL
 * opens a device paused.
 */
#include <SDL.h>

#include "host/audio/audio_device.h"

namespace host::audio {

namespace {

class SdlDevice final : public AudioDevice {
 public:
  bool StartSubsystem(std::string& error) override {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
    error = SDL_GetError();
    return false;
  }
  void StopSubsystem() override { SDL_QuitSubSystem(SDL_INIT_AUDIO); }
  uint32_t Open(uint32_t rate, uint16_t samples, Callback callback, void* user,
                std::string& error) override {
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(rate);
    want.format = AUDIO_U8;
    want.channels = 1;
    want.samples = samples;
    want.callback = callback;
    want.userdata = user;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device really plays.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    // SDL returns 0 only when the open fails, so 0 can stand for "no device". On success `error`
    // is left as it was; a caller that reuses the string clears it itself.
    if (device == 0) error = SDL_GetError();
    return device;
  }
  void Close(uint32_t device) override { SDL_CloseAudioDevice(device); }
  void Play(uint32_t device) override { SDL_PauseAudioDevice(device, 0); }
  void Lock(uint32_t device) override { SDL_LockAudioDevice(device); }
  void Unlock(uint32_t device) override { SDL_UnlockAudioDevice(device); }
};

}  // namespace

std::unique_ptr<AudioDevice> SdlAudioDevice() { return std::make_unique<SdlDevice>(); }

}  // namespace host::audio
