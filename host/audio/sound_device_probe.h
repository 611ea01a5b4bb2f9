#pragma once
// Whether this machine has somewhere to play sound, found without loading an audio library: the
// answer to "is there a sound card?" at start-up. Loading SDL and its back ends only to ask costs
// several megabytes and, with ALSA, a hot-plug thread; so the library is loaded only once music
// is to play (host/sdl/sdl_loader.h).
//
// A card is present when any of these holds:
// - SDL_AUDIODRIVER names "dummy" or "disk" (SDL's drivers that need no device);
// - a PulseAudio server is named (PULSE_SERVER) or its socket is in XDG_RUNTIME_DIR/pulse/native;
// - a PipeWire socket is in XDG_RUNTIME_DIR (PIPEWIRE_REMOTE, default pipewire-0);
// - ALSA has a playback device (/dev/snd/pcmC*D*p) or OSS a /dev/dsp.
// Another SDL_AUDIODRIVER name is looked for the same way, as SDL would try it on those devices.

#include <filesystem>
#include <string>

namespace host::audio {

// The environment variables the probe reads; empty when unset.
struct SoundProbeEnvironment {
  std::string audioDriver;     // SDL_AUDIODRIVER
  std::string pulseServer;     // PULSE_SERVER
  std::string pipewireRemote;  // PIPEWIRE_REMOTE
  std::string runtimeDir;      // XDG_RUNTIME_DIR

  static SoundProbeEnvironment FromProcess();
};

// `root` prefixes the device paths (/dev/snd, /dev/dsp), so that tests can lay out a fake /dev.
bool SoundDevicePresent(const SoundProbeEnvironment& environment,
                        const std::filesystem::path& root = "/");

}  // namespace host::audio
