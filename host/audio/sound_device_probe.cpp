/*
 * Answers whether sound can be played from a handful of environment strings and a few file-system
 * lookups. FromProcess fills a SoundProbeEnvironment, and SoundDevicePresent tests it from the
 * named driver down to the device nodes, returning at the first hit.
 */
#include "host/audio/sound_device_probe.h"

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace host::audio {

namespace {

namespace fs = std::filesystem;

// An unset variable and one set to nothing both come back as empty, so the probe treats them
// alike.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// ALSA names its playback devices pcmC<card>D<device>p; capture ends in c.
bool AlsaPlaybackDevice(const fs::path& snd) {
  std::error_code ec;
  // Failure to open or advance ends the walk through ec rather than an exception, so a missing snd
  // directory counts as no playback device.
  for (fs::directory_iterator it(snd, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with("pcmC") && name.ends_with("p")) return true;
  }
  return false;
}

}  // namespace

SoundProbeEnvironment SoundProbeEnvironment::FromProcess() {
  return {Variable("SDL_AUDIODRIVER"), Variable("PULSE_SERVER"), Variable("PIPEWIRE_REMOTE"),
          Variable("XDG_RUNTIME_DIR")};
}

bool SoundDevicePresent(const SoundProbeEnvironment& environment, const fs::path& root) {
  const std::string_view driver = environment.audioDriver;
  if (driver == "dummy" || driver == "disk") return true;
  if (!environment.pulseServer.empty()) return true;
  if (!environment.runtimeDir.empty()) {
    const fs::path runtime = environment.runtimeDir;
    if (Exists(runtime / "pulse" / "native")) return true;
    const std::string remote =
        environment.pipewireRemote.empty() ? "pipewire-0" : environment.pipewireRemote;
    // PIPEWIRE_REMOTE may name a socket by absolute path; / then replaces the runtime directory.
    if (Exists(runtime / remote)) return true;
  }
  return AlsaPlaybackDevice(root / "dev" / "snd") || Exists(root / "dev" / "dsp");
}

}  // namespace host::audio
