// audio_record_music OUT SECONDS: plays the music as the program does (module copied to a
// paragraph above a heap block, sound kit on the SDL audio output) with SDL's file-writing
// driver, until OUT holds SECONDS of sound. The check script measures the file with sox.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "assets/music/music_module.h"
#include "env/sound_kit.h"
#include "host/audio/sdl_audio_output.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: audio_record_music OUT SECONDS\n";
    return 2;
  }
  const std::filesystem::path out = argv[1];
  const double seconds = std::stod(argv[2]);
  std::filesystem::remove(out);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "0", 0);  // as fast as it renders, unless asked otherwise

  pc::VirtualClock clock;
  pc::Machine machine(clock);
  const pc::Linear block = machine.ConventionalHeap().Allocate(3508);
  const auto segment = static_cast<uint16_t>(block / 16 + 1);
  machine.Mem().Load(pc::Linear{segment} * 16, assets::MusicModule);

  host::audio::SdlAudioOutput audio(machine);
  env::SoundKit kit(machine);
  if (kit.DetectSoundCard() != 0) {
    std::cerr << "audio_record_music: no audio output: " << audio.Error() << "\n";
    return 1;
  }
  if (const uint16_t result = kit.PlayModule(segment, 18050); result != 0) {
    std::cerr << "audio_record_music: PlayModule refused the module (" << result << ")\n";
    return 1;
  }
  const auto wanted = static_cast<uintmax_t>(seconds * audio.Rate());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  std::error_code error;
  while (std::filesystem::file_size(out, error) < wanted) {
    if (std::chrono::steady_clock::now() > deadline) {
      std::cerr << "audio_record_music: recording did not grow\n";
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kit.StopModule();
  return 0;
}
