#include "app/resources.h"

#include "assets/music/music_module.h"
#include "assets/screens.h"

namespace app {

Resources EmbeddedResources() {
  Resources r;
  r.MainMenuScreen = assets::MainMenuScreen;
  r.FormScreens = {assets::ReviewerFormScreen, assets::CourierFormScreen, assets::CoderFormScreen,
                   assets::ArtistFormScreen,   assets::PpeFormScreen,     assets::DistFormScreen};
  r.SoundHintScreen = assets::SoundHintScreen;
  r.AbbreviationBoxScreen = assets::AbbreviationBoxScreen;
  r.ClosingBoxScreen = assets::ClosingBoxScreen;
  r.SoundPanelScreen = assets::SoundPanelScreen;
  r.ExitScreen = assets::ExitScreen;
  r.MusicModule = assets::MusicModule;
  return r;
}

}  // namespace app
