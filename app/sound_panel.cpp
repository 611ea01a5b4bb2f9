#include "app/sound_panel.h"

#include <string>
#include <utility>

namespace app {

namespace {

constexpr uint16_t kSampleRate = 18050;
constexpr uint8_t kEsc = 27;
// Console scan codes of the arrow keys.
constexpr uint8_t kScanUp = 72, kScanLeft = 75, kScanRight = 77, kScanDown = 80;

constexpr uint32_t kPanelClearOffset = 4000;  // rows 26-33 of the text buffer
constexpr uint32_t kPanelClearBytes = 1280;
constexpr int16_t kPanelScroll = 112;  // scan lines
constexpr uint16_t kInputStatus = 0x3DA;
constexpr uint8_t kVerticalRetrace = 0x08;
constexpr uint8_t kFilledCell = 0xFE, kEmptyCell = 0xFA;  // "■", "·"
constexpr uint8_t kPulseTop = 62, kPulseBottom = 12;
constexpr uint8_t kPulseEntry = 5;

}  // namespace

SoundPanel::SoundPanel(Modules& modules, SoundPort& sound, const Resources& resources,
                       SoundPanelState state)
    : m_(modules), sound_(sound), resources_(resources), state_(state) {}

void SoundPanel::StartMusic(uint16_t moduleSegment) {
  sound_.PlayModule(moduleSegment, kSampleRate);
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

void SoundPanel::LevelsChanged() {
  if (state_.SoundOn) sound_.SetLevels(state_.VolumeFactor, state_.Amplification);
}

void SoundPanel::RunSoundPanel(uint16_t moduleSegment, const std::array<uint8_t, 3>& dacEntry5) {
  m_.cursor.HideCursor();
  m_.machine.Mem().Fill(pc::kColourText + kPanelClearOffset, kPanelClearBytes, 0);
  DecodeScreen(m_.machine.Mem(), resources_.SoundPanelScreen);
  m_.palette.WriteDacEntry(kPulseEntry, static_cast<uint8_t>(state_.PulseLevel), 0, 0);
  DrawLevelSliders();
  DrawSoundState();
  m_.scroll.SmoothScroll(0, 0, 0, kPanelScroll);

  for (;;) {
    state_.PulseLevel = static_cast<int16_t>(state_.PulseLevel + state_.PulseStep);
    if (state_.PulseLevel > kPulseTop) state_.PulseStep = -1;
    if (state_.PulseLevel < kPulseBottom) state_.PulseStep = 1;
    m_.palette.WriteDacEntry(kPulseEntry, static_cast<uint8_t>(state_.PulseLevel), 0, 0);
    while ((m_.machine.In(kInputStatus) & kVerticalRetrace) == 0) {
    }
    if (!m_.console.KeyPressed()) continue;

    const uint8_t key = m_.console.ReadKey();
    if (key == 0) {
      uint8_t& volume = state_.VolumeFactor;
      uint8_t& amplification = state_.Amplification;
      switch (m_.console.ReadKey()) {
        case kScanUp:
          if (amplification < 255) {
            ++amplification;
            LevelsChanged();
          }
          break;
        case kScanDown:
          if (amplification > 0) {
            --amplification;
            LevelsChanged();
          }
          break;
        case kScanRight:
          if (volume < 255) {
            ++volume;
            LevelsChanged();
          }
          break;
        case kScanLeft:
          if (volume > 0) {
            --volume;
            LevelsChanged();
          }
          break;
        default:
          break;
      }
    } else if (key == 'S' || key == 's') {
      if (state_.SoundOn) {
        sound_.StopModule();
        state_.SoundOn = false;
      } else {
        sound_.PlayModule(moduleSegment, kSampleRate);
        sound_.SetLevels(state_.VolumeFactor, state_.Amplification);
        state_.SoundOn = true;
      }
      DrawSoundState();
    }
    DrawLevelSliders();
    if (key == kEsc) break;
  }

  m_.scroll.SmoothScroll(0, kPanelScroll, 0, 0);
  m_.palette.WriteDacEntry(kPulseEntry, dacEntry5[0], dacEntry5[1], dacEntry5[2]);
  m_.cursor.RestoreCursor();
}

void SoundPanel::DrawLevelSliders() {
  pc::Memory& memory = m_.machine.Mem();
  const std::array<std::pair<uint8_t, uint8_t>, 2> levels{
      {{state_.VolumeFactor, place::kVolumeRow}, {state_.Amplification, place::kAmplificationRow}}};
  for (const auto& [level, row] : levels) {
    const std::string digits = std::to_string(level);
    screen::WriteStringAt(memory, place::kLevelColumn, row, 1,
                          std::string(place::kLevelDigits, '.'));
    screen::WriteStringAt(
        memory, static_cast<uint8_t>(place::kLevelColumn + place::kLevelDigits - digits.size()),
        row, 9, digits);
  }
  for (const auto& [level, row] : levels) {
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
  screen::WriteStringAt(memory, place::kStateColumn, place::kPanelStateRow, 8, "...");
  if (state_.SoundOn) {
    screen::WriteStringAt(memory, place::kStateColumn + 1, place::kPanelStateRow, 15, "On");
  } else {
    screen::WriteStringAt(memory, place::kStateColumn, place::kPanelStateRow, 15, "Off");
  }
}

}  // namespace app
