#pragma once
// Loads the SDL plug-in (beside the program, or where it is installed), on first use.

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

// The host's sound card for one machine, for as long as this object lives. Whether there is a
// card is answered without loading anything (host/audio/sound_device_probe.h); the plug-in and
// SDL are loaded only when music is to play or the speaker sounds, so a run that answers no to
// music loads no audio back end and the start-up lines come at once. Without the plug-in or a
// device that opens, the music does not start (PlayModule reports no card).
class Audio final : public pc::AudioOutput {
 public:
  // `present`: whether a sound device is there (by default the probe's answer for this process).
  explicit Audio(pc::Machine& machine, std::optional<bool> present = std::nullopt);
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
  bool present_;
  pc::AudioOutput* output_ = nullptr;
  bool tried_ = false;
};

}  // namespace host::sdl
