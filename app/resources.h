#pragma once
// The pictures and the music the program shows and plays, where each picture is decoded, and the
// cells the program itself writes into them. The program proper uses the embedded assets; tests
// hand in small screens of their own where the art itself is not under test.

#include <array>
#include <cstdint>
#include <span>

#include "app/positions.h"
#include "pc/memory.h"
#include "screen/crunched_screen.h"

namespace app {

// A screen with the text-buffer cell (1-based row and column) it is decoded at.
struct PlacedScreen {
  screen::CrunchedScreen bytes;
  uint8_t row = 1, column = 1;
};

struct Resources {
  PlacedScreen MainMenuScreen;
  std::array<PlacedScreen, kPositionCount> FormScreens;  // by position - 1
  PlacedScreen SoundHintScreen;
  PlacedScreen AbbreviationBoxScreen;
  PlacedScreen ClosingBoxScreen;
  PlacedScreen SoundPanelScreen;
  PlacedScreen ExitScreen;
  std::span<const uint8_t> MusicModule;  // copied into the module block at start-up
};

// The twelve embedded screens at the places the asset manifest gives, and the embedded music.
Resources EmbeddedResources();

// Decodes `placed` into the colour text buffer at its place.
void DecodeScreen(pc::Memory& memory, const PlacedScreen& placed);

// Colour text buffer address of the first cell of text row `row` (1-based, 160 bytes a row).
constexpr pc::Linear TextRowAddress(int row) {
  return pc::kColourText + static_cast<pc::Linear>(row - 1) * 160;
}

// Where the program writes into its screens: 1-based text-buffer columns and rows.
namespace place {

// The main menu's menu line: row 48 as decoded, screen row 23 after the slide-in.
inline constexpr int kDecodedMenuRow = 48;
inline constexpr uint8_t kMenuRow = 23;

// The abbreviation box: the field inside its brackets, the saving line, the progress track (53
// cells from the saving column) and the closing prompt.
inline constexpr uint8_t kAbbreviationColumn = 64, kAbbreviationRow = 5, kAbbreviationLength = 3;
inline constexpr uint8_t kSavingColumn = 15, kSavingRow = 7, kProgressRow = 8;
inline constexpr uint8_t kClosingPromptRow = 9;

// The sound panel, drawn below the visible screen: the On/Off state (columns 75-77), and the two
// level rows with a 32-cell slider from column 31 and the number right-aligned in columns 68-70.
inline constexpr uint8_t kPanelStateRow = 28, kVolumeRow = 29, kAmplificationRow = 30;
inline constexpr uint8_t kSliderColumn = 31, kSliderCells = 32;
inline constexpr uint8_t kLevelColumn = 68, kLevelDigits = 3;
inline constexpr uint8_t kStateColumn = 75;

// The exit screen's credits: staged on row 26 from column 1, shown on row 17 from column 5.
inline constexpr uint8_t kCreditsStageRow = 26, kCreditsRow = 17, kCreditsColumn = 5;

}  // namespace place

}  // namespace app
