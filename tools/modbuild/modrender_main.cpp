// quorvelin_modrender: plays a module through the kit's player into a WAV file (unsigned 8-bit
// mono), so the music can be listened to and measured without a sound card.

#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <span>
#include <sstream>
#include <vector>

#include "env/module_player.h"

namespace {

// Lowest byte first, as RIFF files require.
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}
void Put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v));
  s.push_back(static_cast<char>(v >> 8));
}

// With one byte per sample, the sample count is also the data size. The 36 covers what follows the
// RIFF size field before the samples: 4 for WAVE, 24 for the format chunk and 8 for the data
// chunk's header.
std::string WavHeader(uint32_t rate, uint32_t samples) {
  std::string h = "RIFF";
  Put32(h, 36 + samples);
  h += "WAVEfmt ";
  Put32(h, 16);
  Put16(h, 1);  // PCM
  Put16(h, 1);  // mono
  Put32(h, rate);
  Put32(h, rate);  // bytes per second
  Put16(h, 1);     // block align
  Put16(h, 8);     // bits per sample
  h += "data";
  Put32(h, samples);
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Renders a module to a WAV file.", "quorvelin_modrender"};
  std::string modulePath, wavPath;
  double seconds = 90;
  uint32_t rate = 18050;
  // -1 means the option was not given and the player's own value stays; 0 is a valid setting.
  int volumeFactor = -1, amplification = -1;
  cli.add_option("module", modulePath, "Module file")->required()->check(CLI::ExistingFile);
  cli.add_option("wav", wavPath, "WAV file to write")->required();
  // The limits keep the total within 32 bits: 3600 seconds at 65535 Hz is 235,926,000 samples.
  cli.add_option("--seconds", seconds, "Length to render")->check(CLI::Range(0.1, 3600.0));
  cli.add_option("--rate", rate, "Sample rate")->check(CLI::Range(1000u, 65535u));
  cli.add_option("--volume-factor", volumeFactor, "Volume factor 0..255")
      ->check(CLI::Range(0, 255));
  cli.add_option("--amplification", amplification, "Amplification 0..255")
      ->check(CLI::Range(0, 255));
  CLI11_PARSE(cli, argc, argv);

  std::ifstream in(modulePath, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string module = bytes.str();

  auto context = std::make_unique<env::PlaybackContext>();
  const std::span<const uint8_t> moduleBytes(reinterpret_cast<const uint8_t*>(module.data()),
                                             module.size());
  // Any result other than zero is a refusal and is printed as the reason.
  if (const uint16_t result = env::StartPlayback(*context, moduleBytes, rate)) {
    std::cerr << "quorvelin_modrender: module refused (" << result << ")\n";
    return 1;
  }
  if (volumeFactor >= 0) context->VolumeFactor = static_cast<uint8_t>(volumeFactor);
  if (amplification >= 0) context->Amplification = static_cast<uint8_t>(amplification);

  const auto total = static_cast<uint32_t>(seconds * rate);
  std::string out = WavHeader(rate, total);
  std::vector<uint8_t> block(4096);
  for (uint32_t done = 0; done < total;) {
    // The last block is cut to what remains: the default 90 seconds are 1,624,500 samples, or 396
    // full blocks and 2,484 samples.
    const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(block.size()), total - done);
    env::RenderPlayback(*context, block.data(), n);
    out.append(reinterpret_cast<const char*>(block.data()), n);
    done += n;
  }
  std::ofstream wav(wavPath, std::ios::binary | std::ios::trunc);
  wav << out;
  // A failed open leaves the stream in a failed state, so this one test covers opening, writing
  // and flushing.
  if (!wav.flush()) {
    std::cerr << "quorvelin_modrender: cannot write " << wavPath << "\n";
    return 1;
  }
  return 0;
}
