/*
 * Gathers the embedded screens and music into one Resources value and decodes placed screens into
 * text memory. Screens are looked up by name, so the names here must match the asset table
 * exactly.
 */
#include "app/resources.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "assets/music/music_module.h"
#include "assets/screens.h"
#include "screen/uncrunch.h"

namespace app {

namespace {

// The embedded screen of that name at the place its manifest line gives.
PlacedScreen Embedded(std::string_view name) {
  for (const assets::ScreenResource& r : assets::ScreenResources()) {
    if (r.name == name) return {r.bytes, r.row, r.column};
  }
  // A missing name is a build mistake rather than a user error, so it throws instead of returning
  // an empty screen.
  throw std::logic_error("no embedded screen " + std::string(name));
}

}  // namespace

Resources EmbeddedResources() {
  Resources r;
  r.MainMenuScreen = Embedded("MainMenuScreen");
  // Indexed by position - 1, so this order must follow the position numbers: entry 0 is position
  // 1.
  r.FormScreens = {Embedded("ReviewerFormScreen"), Embedded("CourierFormScreen"),
                   Embedded("CoderFormScreen"),    Embedded("ArtistFormScreen"),
                   Embedded("PpeFormScreen"),      Embedded("DistFormScreen")};
  r.SoundHintScreen = Embedded("SoundHintScreen");
  r.AbbreviationBoxScreen = Embedded("AbbreviationBoxScreen");
  r.ClosingBoxScreen = Embedded("ClosingBoxScreen");
  r.SoundPanelScreen = Embedded("SoundPanelScreen");
  r.ExitScreen = Embedded("ExitScreen");
  r.MusicModule = assets::MusicModule;
  return r;
}

void DecodeScreen(pc::Memory& memory, const PlacedScreen& placed) {
  // The decoder takes a 16-bit length, so a crunched screen may be at most 65535 bytes.
  screen::UncrunchScreen(memory, placed.bytes, placed.row, placed.column,
                         static_cast<uint16_t>(placed.bytes.size()));
}

}  // namespace app
