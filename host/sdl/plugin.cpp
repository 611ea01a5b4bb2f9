// The SDL2 half of quorvelin, loaded with dlopen only when it is needed (a window, a sound card),
// so that a run in a terminal starts without loading SDL and the libraries behind it.

#include "host/audio/sdl_audio_output.h"
#include "host/sdl/plugin_abi.h"
#include "host/window/window_host.h"

extern "C" {

__attribute__((visibility("default"))) int QuorvelinRunInWindow(
    const host::window::WindowOptions* options, const std::function<int(pc::Machine&)>* program,
    const pc::MachineOptions* machineOptions) {
  return host::window::RunInWindow(*options, *program, *machineOptions);
}

__attribute__((visibility("default"))) pc::AudioOutput* QuorvelinOpenAudio(pc::Machine* machine) {
  return new host::audio::SdlAudioOutput(*machine, host::audio::SdlAudioOptions{});
}

__attribute__((visibility("default"))) void QuorvelinCloseAudio(pc::AudioOutput* audio) {
  delete audio;
}

}  // extern "C"
