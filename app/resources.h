#pragma once
// The pictures and the music the program shows and plays. The program proper uses the embedded
// assets; tests hand in small screens of their own where the art itself is not under test.

#include <array>
#include <cstdint>
#include <span>

#include "app/positions.h"
#include "screen/crunched_screen.h"

namespace app {

struct Resources {
  screen::CrunchedScreen MainMenuScreen;
  std::array<screen::CrunchedScreen, kPositionCount> FormScreens;  // by position - 1
  screen::CrunchedScreen SoundHintScreen;
  screen::CrunchedScreen AbbreviationBoxScreen;
  screen::CrunchedScreen ClosingBoxScreen;
  screen::CrunchedScreen SoundPanelScreen;
  screen::CrunchedScreen ExitScreen;
  std::span<const uint8_t> MusicModule;  // copied into the module block at start-up
};

// The twelve embedded screens and the embedded music module.
Resources EmbeddedResources();

}  // namespace app
