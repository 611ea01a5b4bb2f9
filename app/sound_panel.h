#pragma once
// The sound settings panel (Ctrl-S in a form): drawn below the visible screen and scrolled up into
// view, the volume and amplification sliders moved with the arrow keys, S switching the music off
// and on, and DAC entry 5 pulsing red while it shows. The panel owns the music's levels, its
// on/off state and the pulse.

#include <array>
#include <cstdint>

#include "app/resources.h"
#include "app/services.h"
#include "app/sound_port.h"

namespace app {

struct SoundPanelState {
  bool SoundOn = false;  // the music is playing
  uint8_t VolumeFactor = 0;
  uint8_t Amplification = 0;
  int16_t PulseLevel = 12;  // red of DAC entry 5 while the panel shows, kept between openings
  int16_t PulseStep = 1;
};

class SoundPanel {
 public:
  SoundPanel(Services& services, SoundPort& sound, SoundPanelState state = {});

  // Starts the module at `moduleSegment`:0 and takes the kit's levels.
  void StartMusic(uint16_t moduleSegment);
  // Stops the music if it plays.
  void StopMusic();
  // The pulse starts again from the bottom at every menu cycle.
  void ResetPulse();

  // The panel from scrolling in to scrolling out (Esc). S restarts the music at
  // `moduleSegment`:0; DAC entry 5 is set back to `dacEntry5` at the end.
  void RunSoundPanel(uint16_t moduleSegment, const std::array<uint8_t, 3>& dacEntry5);
  void DrawLevelSliders();
  void DrawSoundState();

  const SoundPanelState& State() const { return state_; }

 private:
  // One step of a level within 0..255, told to the kit while the music plays.
  void StepLevel(uint8_t& level, int step);

  Services& m_;
  SoundPort& sound_;
  SoundPanelState state_;
};

}  // namespace app
