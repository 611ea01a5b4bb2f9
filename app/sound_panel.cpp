/*
 * Runs the sound panel and keeps the music's levels, on/off state and pulse in `state_`.
 * RunSoundPanel draws everything below the visible rows, scrolls it in, then loops: one pulse
 * step, a wait for the retrace, and a key if one is waiting. Key presses change `state_` first;
 * the sound port hears of new levels only while music plays, and the drawing methods then show the
 * state. Leaving scrolls the panel out and puts back the colour and the cursor.
 */
#include "app/sound_panel.h"

#include <string>
#include <utility>

namespace app {

namespace {

constexpr uint16_t kSampleRate = 18050;
constexpr uint8_t kEsc = 27;
// Console scan codes of the arrow keys.
constexpr uint8_t kScanUp = 72, kScanLeft = 75, kScanRight = 77, kScanDown = 80;

// A row is 80 cells of 2 bytes, 160 in all: 4000 bytes skip the 25 visible rows, and 1280 bytes
// are the 8 rows below.
constexpr uint32_t kPanelClearOffset = 4000;  // rows 26-33 of the text buffer
constexpr uint32_t kPanelClearBytes = 1280;
constexpr int16_t kPanelScroll = 112;  // scan lines
constexpr uint16_t kInputStatus = 0x3DA;
constexpr uint8_t kVerticalRetrace = 0x08;
constexpr uint8_t kFilledCell = 0xFE, kEmptyCell = 0xFA;  // "■", "·"
constexpr uint8_t kPulseTop = 62, kPulseBottom = 12;
constexpr uint8_t kPulseEntry = 5;

// Up and Down move the amplification, Right and Left the volume.
struct Arrow {
  uint8_t scan;
  uint8_t SoundPanelState::*level;
  int step;
};
constexpr Arrow kArrows[] = {{kScanUp, &SoundPanelState::Amplification, +1},
                             {kScanDown, &SoundPanelState::Amplification, -1},
                             {kScanRight, &SoundPanelState::VolumeFactor, +1},
                             {kScanLeft, &SoundPanelState::VolumeFactor, -1}};

}  // namespace

SoundPanel::SoundPanel(Services& services, SoundPort& sound, SoundPanelState state)
    : m_(services), sound_(sound), state_(state) {}

void SoundPanel::StartMusic(uint16_t moduleSegment) {
  sound_.PlayModule(moduleSegment, kSampleRate);
  // The kit's own levels are taken over here, so the sliders start from what is really playing;
  // restarting with S goes the other way.
  state_.VolumeFactor = static_cast<uint8_t>(sound_.GetLevels() & 0xFF);
  state_.Amplification = static_cast<uint8_t>(sound_.GetLevels() >> 8);
  state_.SoundOn = true;
}

void SoundPanel::StopMusic() {
  if (state_.SoundOn) sound_.StopModule();
  state_.SoundOn = false;
}

void SoundPanel::ResetPulse() {
  state_.PulseLevel = 12;
  state_.PulseStep = 1;
}

void SoundPanel::StepLevel(uint8_t& level, int step) {
  // Worked out as int, so that 255 + 1 gives 256 and is refused instead of wrapping to 0.
  const int next = level + step;
  if (next < 0 || next > 255) return;  // at either end nothing changes and the kit is not told
  level = static_cast<uint8_t>(next);
  if (state_.SoundOn) sound_.SetLevels(state_.VolumeFactor, state_.Amplification);
}

void SoundPanel::RunSoundPanel(uint16_t moduleSegment, const std::array<uint8_t, 3>& dacEntry5) {
  m_.cursor.HideCursor();
  m_.machine.Mem().Fill(pc::kColourText + kPanelClearOffset, kPanelClearBytes, 0);
  DecodeScreen(m_.machine.Mem(), m_.resources.SoundPanelScreen);
  // Set before the scroll, so that the panel comes into view with the pulse's colour where it last
  // stopped.
  m_.palette.WriteDacEntry(kPulseEntry, static_cast<uint8_t>(state_.PulseLevel), 0, 0);
  DrawLevelSliders();
  DrawSoundState();
  m_.scroll.SmoothScroll(0, 0, 0, kPanelScroll);

  for (;;) {
    state_.PulseLevel = static_cast<int16_t>(state_.PulseLevel + state_.PulseStep);
    // The turn comes one step past the bound: 63 is still written before the level falls, and 11
    // before it rises. Both fit the 6 bits of a VGA colour value, whose highest is 63.
    if (state_.PulseLevel > kPulseTop) state_.PulseStep = -1;
    if (state_.PulseLevel < kPulseBottom) state_.PulseStep = 1;
    m_.palette.WriteDacEntry(kPulseEntry, static_cast<uint8_t>(state_.PulseLevel), 0, 0);
    // This wait paces the pulse by the display; without it the colour would change as fast as the
    // loop can run.
    while ((m_.machine.In(kInputStatus) & kVerticalRetrace) == 0) {
    }
    // The key is read only once one is waiting, so the pulse keeps moving meanwhile.
    if (!m_.console.KeyPressed()) continue;

    const uint8_t key = m_.console.ReadKey();
    // Zero announces an extended key whose scan code follows. Left unread, Up's 72 would come back
    // on the next pass as the letter H.
    if (key == 0) {
      const uint8_t scan = m_.console.ReadKey();
      for (const Arrow& arrow : kArrows) {
        if (arrow.scan == scan) StepLevel(state_.*arrow.level, arrow.step);
      }
    } else if (key == 'S' || key == 's') {
      if (state_.SoundOn) {
        sound_.StopModule();
        state_.SoundOn = false;
      } else {
        sound_.PlayModule(moduleSegment, kSampleRate);
        // Levels moved while the music was off reached only `state_`, so they are handed to the
        // kit now.
        sound_.SetLevels(state_.VolumeFactor, state_.Amplification);
        state_.SoundOn = true;
      }
      DrawSoundState();
    }
    DrawLevelSliders();
    if (key == kEsc) break;
  }

  m_.scroll.SmoothScroll(0, kPanelScroll, 0, 0);
  // Restored after the scroll, when the pulsing entry's panel is out of view.
  m_.palette.WriteDacEntry(kPulseEntry, dacEntry5[0], dacEntry5[1], dacEntry5[2]);
  m_.cursor.RestoreCursor();
}

void SoundPanel::DrawLevelSliders() {
  pc::Memory& memory = m_.machine.Mem();
  const std::array<std::pair<uint8_t, uint8_t>, 2> levels{
      {{state_.VolumeFactor, place::kVolumeRow}, {state_.Amplification, place::kAmplificationRow}}};
  for (const auto& [level, row] : levels) {
    const std::string digits = std::to_string(level);
    // Dots fill the whole field before the digits go over its right end, so stepping from 100 to
    // 99 leaves no old digit behind.
    screen::WriteStringAt(memory, place::kLevelColumn, row, 1,
                          std::string(place::kLevelDigits, '.'));
    screen::WriteStringAt(
        memory, static_cast<uint8_t>(place::kLevelColumn + place::kLevelDigits - digits.size()),
        row, 9, digits);
  }
  for (const auto& [level, row] : levels) {
    // Levels 0 to 6 fill no cell, 7 fills the first, and 100 gives 101 / 8 = 12.
    const int filled = (level + 1) / 8;  // 255 fills all 32 cells
    screen::WriteStringAt(memory, place::kSliderColumn, row, 5,
                          std::string(static_cast<size_t>(filled), static_cast<char>(kFilledCell)));
    screen::WriteStringAt(memory, static_cast<uint8_t>(place::kSliderColumn + filled), row, 8,
                          std::string(static_cast<size_t>(place::kSliderCells - filled),
                                      static_cast<char>(kEmptyCell)));
  }
}

void SoundPanel::DrawSoundState() {
  pc::Memory& memory = m_.machine.Mem();
  // The dots wipe the previous word: "On" is a letter shorter than "Off" and starts one cell
  // further right, giving ".On".
  screen::WriteStringAt(memory, place::kStateColumn, place::kPanelStateRow, 8, "...");
  if (state_.SoundOn) {
    screen::WriteStringAt(memory, place::kStateColumn + 1, place::kPanelStateRow, 15, "On");
  } else {
    screen::WriteStringAt(memory, place::kStateColumn, place::kPanelStateRow, 15, "Off");
  }
}

}  // namespace app
