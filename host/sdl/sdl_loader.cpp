#include "host/sdl/sdl_loader.h"

#include <dlfcn.h>

#include "host/audio/sound_device_probe.h"
#include "host/plugins/plugin_search.h"
#include "host/sdl/plugin_abi.h"

namespace host::sdl {

namespace {

constexpr const char* kPluginName = "libquorvelin-sdl.so";

// The plug-in, found as every plug-in of the program is (host/plugins); loaded once and kept for
// the life of the process (SDL's threads must not lose their code).
void* Plugin(std::string& error) {
  static void* handle = nullptr;
  static std::string failure;
  if (handle) return handle;
  if (!failure.empty()) {
    error = failure;
    return nullptr;
  }
  std::string why;
  handle = plugins::LoadPlugin(plugins::PluginPlaces::ForThisProgram(), kPluginName, why);
  if (!handle) {
    failure = "the window and sound support did not load: " + why;
    error = failure;
  }
  return handle;
}

template <typename Fn>
Fn Symbol(const char* name, std::string& error) {
  void* handle = Plugin(error);
  if (!handle) return nullptr;
  void* symbol = dlsym(handle, name);
  if (!symbol) error = std::string("the SDL plug-in has no ") + name;
  return reinterpret_cast<Fn>(symbol);
}

}  // namespace

std::optional<int> RunInWindow(const window::WindowOptions& options,
                               const std::function<int(pc::Machine&)>& program,
                               const pc::MachineOptions& machineOptions, std::string& error) {
  auto run = Symbol<QuorvelinRunInWindowFn>("QuorvelinRunInWindow", error);
  if (!run) return std::nullopt;
  return run(&options, &program, &machineOptions);
}

Audio::Audio(pc::Machine& machine, std::optional<bool> present)
    : machine_(machine),
      present_(present.value_or(
          audio::SoundDevicePresent(audio::SoundProbeEnvironment::FromProcess()))) {
  machine_.SetAudio(this);
}

Audio::~Audio() {
  if (machine_.Audio() == this || machine_.Audio() == output_) machine_.SetAudio(nullptr);
  if (!output_) return;
  std::string error;
  if (auto close = Symbol<QuorvelinCloseAudioFn>("QuorvelinCloseAudio", error)) close(output_);
}

void Audio::SpeakerChanging(uint32_t hz) {
  // A silent speaker needs no device: only a sounding one loads the plug-in.
  if (hz == 0 && !output_) return;
  if (Output()) output_->SpeakerChanging(hz);
}

pc::AudioOutput* Audio::Output() {
  if (!tried_ && present_) {
    tried_ = true;
    std::string error;
    if (auto open = Symbol<QuorvelinOpenAudioFn>("QuorvelinOpenAudio", error)) {
      output_ = open(&machine_);
    }
    // The real output registers itself with the machine when its device opened; the machine
    // keeps talking to this object, which passes every call on.
    machine_.SetAudio(this);
  }
  return output_;
}

bool Audio::Available() { return present_; }

bool Audio::Start(uint32_t rate, std::function<void(uint8_t* samples, size_t count)> render) {
  pc::AudioOutput* output = Output();
  return output && output->Start(rate, std::move(render));
}

void Audio::Stop() {
  if (output_) output_->Stop();
}

void Audio::Lock() {
  if (output_) output_->Lock();
}

void Audio::Unlock() {
  if (output_) output_->Unlock();
}

}  // namespace host::sdl
