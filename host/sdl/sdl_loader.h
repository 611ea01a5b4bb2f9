#pragma once
// Loads the SDL plug-in that sits beside the executable, on first use.

#include <functional>
#include <optional>
#include <string>

#include "host/window/window_host.h"
#include "pc/audio.h"
#include "pc/machine.h"

namespace host::sdl {

// Runs the window front end from the plug-in; nullopt (with `error` set) when it cannot be loaded.
std::optional<int> RunInWindow(const window::WindowOptions& options,
                               const std::function<int(pc::Machine&)>& program,
                               const pc::MachineOptions& machineOptions, std::string& error);

// The host's sound card for one machine, for as long as this object lives. The plug-in and SDL
// are loaded when the program first asks for the card, not before: the start-up lines come at
// once. Without the plug-in or a device the card reports itself unavailable.
class Audio final : public pc::AudioOutput {
 public:
  explicit Audio(pc::Machine& machine);
  ~Audio() override;
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  bool Start(uint32_t rate, std::function<void(uint8_t* samples, size_t count)> render) override;
  void Stop() override;
  void Lock() override;
  void Unlock() override;
  bool Available() override;
  void SpeakerChanging(uint32_t hz) override;

 private:
  pc::AudioOutput* Output();
  pc::Machine& machine_;
  pc::AudioOutput* output_ = nullptr;
  bool tried_ = false;
};

}  // namespace host::sdl
