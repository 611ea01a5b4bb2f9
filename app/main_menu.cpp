/*
 * Draws the main menu and turns key presses into a position. ShowMainMenu has to run first,
 * because it keeps a clean copy of the menu line that each later highlight is painted over.
 * ChoosePosition then moves the current position and redraws after every key until one ends the
 * loop.
 */
#include "app/main_menu.h"

#include <cstring>

namespace app {

namespace {

constexpr uint32_t kTextMemoryBytes = 32000;  // rows 1-200, cleared at every menu cycle
constexpr uint8_t kEnter = 13, kEsc = 27;
// Console scan codes of the extended keys the menu knows.
constexpr uint8_t kScanHome = 71, kScanUp = 72, kScanPgUp = 73, kScanLeft = 75, kScanRight = 77,
                  kScanEnd = 79, kScanDown = 80, kScanPgDn = 81;
constexpr uint8_t kHighlightAttribute = 0x4B;  // light cyan on red

}  // namespace

MainMenu::MainMenu(Services& services) : m_(services) {}

void MainMenu::ShowMainMenu(const std::array<uint8_t, 3>& dacEntry5) {
  m_.cursor.HideCursor();
  m_.palette.WriteDacEntry(5, dacEntry5[0], dacEntry5[1], dacEntry5[2]);
  pc::Memory& memory = m_.machine.Mem();
  memory.Fill(pc::kColourText, kTextMemoryBytes, 0);
  DecodeScreen(memory, m_.resources.MainMenuScreen);
  // Taken before the slide-in, while the line is still on its decoded row, and before any item is
  // highlighted; 160 bytes are 80 cells of character and attribute.
  std::memcpy(state_.SavedMenuRow.data(), memory.At(TextRowAddress(place::kDecodedMenuRow)),
              state_.SavedMenuRow.size());
  m_.transitions.SlideIn();
  state_.CurrentPosition = 1;
  HighlightMenuItem(1);
}

std::optional<Position> MainMenu::ChoosePosition() {
  Position& current = state_.CurrentPosition;
  uint8_t key = 0;
  for (;;) {
    key = m_.console.ReadKey();
    bool chosen = false;
    if (key == 0) {
      // A zero byte announces an extended key, whose scan code is the next byte. It is not stored
      // in key, so it cannot be mistaken for Enter or Esc below.
      switch (m_.console.ReadKey()) {
        case kScanRight:
        case kScanDown:
          current = current == kPositionCount ? 1 : current + 1;
          break;
        case kScanLeft:
        case kScanUp:
          current = current == 1 ? kPositionCount : current - 1;
          break;
        case kScanHome:
        case kScanPgUp:
          current = 1;
          break;
        case kScanEnd:
        case kScanPgDn:
          current = kPositionCount;
          break;
        default:
          break;
      }
    } else if (key >= '1' && key <= '6') {
      // A digit picks and confirms at once: '4' less '0' gives position 4, with no Enter needed.
      current = static_cast<Position>(key - '0');
      chosen = true;
    } else if (key == kEnter || key == kEsc) {
      chosen = true;
    }
    HighlightMenuItem(static_cast<int16_t>(current));
    if (chosen) break;
  }
  // Esc leaves the loop like a choice, but the highlighted position is dropped.
  if (key == kEsc) return std::nullopt;
  return current;
}

void MainMenu::HighlightMenuItem(int16_t position) {
  if (position < 1 || position > kPositionCount) return;
  // Putting the clean line back first removes the previous highlight, so only one item is ever
  // lit.
  std::memcpy(m_.machine.Mem().At(TextRowAddress(place::kMenuRow)), state_.SavedMenuRow.data(),
              state_.SavedMenuRow.size());
  const PositionEntry& entry = PositionTable(static_cast<Position>(position));
  m_.console.TextAttr = kHighlightAttribute;
  m_.cursor.SetCursorPos(entry.MenuColumn, place::kMenuRow);
  m_.console.Write(entry.MenuLabel);
}

}  // namespace app
