/*
 * Ends the program with a picture and credits prepared out of sight. The palette is blacked out
 * while the picture is decoded, and the coloured credits line is staged just below the 25 visible
 * rows. After the fade-in each letter climbs to its place, then background colour 0 ramps to white
 * and the staged line replaces the risen one.
 */
#include "app/exit_screen.h"

#include <cstring>

namespace app {

namespace {

constexpr uint32_t kFadeDelayMs = 5;
constexpr uint32_t kStagedBytes = 8000;  // rows 26-75, cleared at the very end
constexpr uint8_t kCreditsAttribute = 12, kSlashAttribute = 4;
constexpr uint8_t kRisingAttribute = 7, kRisingSlashAttribute = 8;
constexpr int kRiseRows = 9;
constexpr uint32_t kRiseStepMs = 5;
constexpr uint8_t kCursorColumn = 1, kCursorRow = 20;  // below the picture for DOS's prompt

}  // namespace

ExitScreen::ExitScreen(Services& services) : m_(services) {}

void ExitScreen::ShowExitScreen() {
  pc::Console& console = m_.console;
  m_.transitions.SlideOut();
  console.TextMode(3);
  m_.cursor.HideCursor();
  m_.palette.BlackoutPalette();
  console.TextAttr = 0;
  pc::Memory& memory = m_.machine.Mem();
  DecodeScreen(memory, m_.resources.ExitScreen);
  screen::WriteStringAt(memory, 1, place::kCreditsStageRow, kCreditsAttribute, CreditsLine);
  // find counts from 0 and columns from 1, so the slash at index 24 is recoloured in column 25.
  for (size_t at = CreditsLine.find('/'); at != std::string_view::npos;
       at = CreditsLine.find('/', at + 1)) {
    screen::WriteStringAt(memory, static_cast<uint8_t>(at + 1), place::kCreditsStageRow,
                          kSlashAttribute, "/");
  }
  m_.palette.FadeIn(kFadeDelayMs);
  AnimateCredits(CreditsLine);
  for (int i = 0; i <= 63; ++i) {
    const auto v = static_cast<uint8_t>(i);
    m_.palette.WriteDacEntry(0, v, v, v);
    console.Delay(1);
  }
  // Each cell is a character and an attribute byte, so the 72 characters take 144 bytes.
  std::memmove(memory.At(TextRowAddress(place::kCreditsRow) + (place::kCreditsColumn - 1) * 2),
               memory.At(TextRowAddress(place::kCreditsStageRow)), CreditsLine.size() * 2);
  for (int i = 63; i >= 0; --i) {
    const auto v = static_cast<uint8_t>(i);
    m_.palette.WriteDacEntry(0, v, v, v);
    console.Delay(1);
  }
  m_.cursor.SetCursorPos(kCursorColumn, kCursorRow);
  // Cleared only now, because the copy above reads the staged row.
  memory.Fill(TextRowAddress(place::kCreditsStageRow), kStagedBytes, 0);
  m_.cursor.RestoreCursor();
}

void ExitScreen::AnimateCredits(std::string_view text) {
  pc::Console& console = m_.console;
  for (size_t i = 1; i <= text.size(); ++i) {
    const auto column = static_cast<uint8_t>(place::kCreditsColumn + i - 1);
    const auto c = static_cast<uint8_t>(text[i - 1]);
    console.TextAttr = kRisingAttribute;
    for (int j = 1; j <= kRiseRows; ++j) {
      if (c == '/') console.TextAttr = kRisingSlashAttribute;
      // j from 1 to 9 gives rows 25 up to 17; the letter is erased there too, then written once
      // more to stay.
      const auto row = static_cast<uint8_t>(place::kCreditsStageRow - j);
      m_.cursor.SetCursorPos(column, row);
      console.WriteChar(c);
      console.Delay(kRiseStepMs);
      m_.cursor.SetCursorPos(column, row);
      console.WriteChar(' ');
    }
    m_.cursor.SetCursorPos(column, place::kCreditsRow);
    console.WriteChar(c);
  }
}

}  // namespace app
