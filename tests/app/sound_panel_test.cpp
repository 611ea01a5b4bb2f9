// The sound settings panel: sliders and state drawn below the screen, the keys and what they tell
// the kit, the pulse of DAC entry 5 and its continuation, the smooth scroll in and out.

#include "harness.h"
#include "pc/keyboard_map.h"

namespace app_test {
namespace {

// The panel on a machine of its own, as after start-up with the music playing, unless a test
// hands in a state of its own.
app::SoundPanelState Playing(uint8_t volume = 255, uint8_t amplification = 64) {
  app::SoundPanelState state;
  state.SoundOn = true;
  state.VolumeFactor = volume;
  state.Amplification = amplification;
  return state;
}

struct PanelRig {
  pc::VirtualClock clock;
  pc::Machine machine{clock};
  RecordingSound sound;
  app::Resources resources = app::EmbeddedResources();
  app::Services services{machine, resources};
  app::SoundPanel panel;

  explicit PanelRig(app::SoundPanelState state = Playing()) : panel(services, sound, state) {}

  // Ctrl-S: the module at 1001h:0, DAC entry 5 magenta (as the text mode sets it) when it closes.
  void Open() { panel.RunSoundPanel(0x1001, {42, 0, 42}); }
  const app::SoundPanelState& State() const { return panel.State(); }

  void Keys(std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
      const auto key = name.size() == 1 ? pc::KeyForCharacter(static_cast<uint8_t>(name[0]))
                                        : pc::KeyByName(name);
      ASSERT_TRUE(key) << name;
      machine.Keys().Push(*key);
    }
  }

  uint8_t Char(int column, int row) const {
    return machine.Mem().Read8(pc::kColourText +
                               static_cast<pc::Linear>((row - 1) * 160 + (column - 1) * 2));
  }
  uint8_t Attr(int column, int row) const {
    return machine.Mem().Read8(pc::kColourText +
                               static_cast<pc::Linear>((row - 1) * 160 + (column - 1) * 2) + 1);
  }
  std::string Text(int row, int first, int last) const {
    std::string s;
    for (int c = first; c <= last; ++c) s += static_cast<char>(Char(c, row));
    return s;
  }
  pc::vga::DacEntry Dac5() const { return machine.Video().DacUnit().Entries()[5]; }
};

TEST(DrawLevelSliders, FillsOneCellPerEightLevelsAndRightAlignsTheNumber) {
  struct Case {
    uint8_t level;
    int filled;
    const char* number;  // columns 68-70
  };
  for (const Case& c : {Case{0, 0, "..0"}, Case{6, 0, "..6"}, Case{7, 1, "..7"}, Case{64, 8, ".64"},
                        Case{127, 16, "127"}, Case{254, 31, "254"}, Case{255, 32, "255"}}) {
    PanelRig rig(Playing(c.level, static_cast<uint8_t>(255 - c.level)));
    rig.panel.DrawLevelSliders();
    for (const auto& [row, level] :
         {std::pair{29, static_cast<int>(c.level)}, std::pair{30, 255 - c.level}}) {
      const int filled = row == 29 ? c.filled : (level + 1) / 8;
      for (int col = 31; col <= 62; ++col) {
        const bool on = col < 31 + filled;
        EXPECT_EQ(rig.Char(col, row), on ? 0xFE : 0xFA) << int(c.level) << " col " << col;
        EXPECT_EQ(rig.Attr(col, row), on ? 5 : 8) << int(c.level) << " col " << col;
      }
      EXPECT_EQ(rig.Char(63, row), ' ') << "nothing past the track";
    }
    EXPECT_EQ(rig.Text(29, 68, 70), c.number);
    const size_t digits = std::string(c.number).find_first_not_of('.');
    for (int col = 68; col <= 70; ++col) {
      EXPECT_EQ(rig.Attr(col, 29), col - 68 < static_cast<int>(digits) ? 1 : 9) << col;
    }
  }
}

TEST(DrawSoundState, WritesOnOrOffIntoTheIndicator) {
  PanelRig rig(app::SoundPanelState{});
  rig.panel.DrawSoundState();
  EXPECT_EQ(rig.Text(28, 75, 77), "Off");
  for (int col = 75; col <= 77; ++col) EXPECT_EQ(rig.Attr(col, 28), 15);
  // "On" drawn over "Off" takes the indicator back whole.
  app::SoundPanel(rig.services, rig.sound, Playing()).DrawSoundState();
  EXPECT_EQ(rig.Text(28, 75, 77), ".On");
  EXPECT_EQ(rig.Attr(75, 28), 8);
  EXPECT_EQ(rig.Attr(76, 28), 15);
}

TEST(SoundPanel, KeysChangeTheLevelsWithinTheirRangeAndTellTheKitWhilePlaying) {
  PanelRig rig(Playing(255, 1));
  // Right at 255 and Down at 0 change nothing and call nothing; an extended key whose scan code
  // is 27 and an ordinary key only redraw.
  rig.Keys({"Right", "Left", "Down", "Down", "Up"});
  rig.machine.Keys().Push({0x00, 0x1B});
  rig.Keys({"x", "Esc"});
  rig.Open();
  EXPECT_EQ(rig.State().VolumeFactor, 254);
  EXPECT_EQ(rig.State().Amplification, 1);
  EXPECT_EQ(rig.sound.calls,
            (std::vector<std::string>{"SetLevels 254 1", "SetLevels 254 0", "SetLevels 254 1"}));
  EXPECT_EQ(rig.Text(29, 68, 70), "254");
  EXPECT_EQ(rig.Text(30, 68, 70), "..1");
}

TEST(SoundPanel, SToggglesTheMusicAndLevelsChangedWhileOffReachTheKitWhenItStarts) {
  PanelRig rig;
  rig.Keys({"S", "Up", "Left", "s", "Esc"});
  rig.Open();
  EXPECT_EQ(rig.sound.calls,
            (std::vector<std::string>{"StopModule", "PlayModule 4097 18050", "SetLevels 254 65"}));
  EXPECT_TRUE(rig.State().SoundOn);
  EXPECT_EQ(rig.Text(28, 75, 77), ".On");

  rig.sound.calls.clear();
  rig.Keys({"s", "Esc"});
  rig.Open();
  EXPECT_EQ(rig.sound.calls, std::vector<std::string>{"StopModule"});
  EXPECT_FALSE(rig.State().SoundOn);
  EXPECT_EQ(rig.Text(28, 75, 77), "Off");
}

TEST(SoundPanel, ScrollsInPulsesEntryFiveAndRestoresEverythingOnEsc) {
  app::SoundPanelState state = Playing();
  state.PulseLevel = 61;
  state.PulseStep = 1;
  PanelRig rig(state);
  rig.machine.Mem().Fill(pc::kColourText + 4000, 1280, 0x77);  // rows 26-33 are cleared first
  // Sample the display start and the cursor every millisecond while the panel is open.
  uint16_t furthest = 0;
  int redWhileOpen = 0;
  bool cursorHidden = false;
  for (int t = 1; t < 8000; ++t) {
    rig.clock.Schedule(pc::Nanos(t) * pc::kMillisecond, [&] {
      redWhileOpen = std::max<int>(redWhileOpen, rig.Dac5().red);
      furthest = std::max(furthest, rig.machine.Video().CrtController().StartAddress());
      cursorHidden = cursorHidden || (rig.machine.Mem().Read16(pc::kBdaCursorShape) & 0x2000);
    });
  }
  rig.Keys({"x", "x", "x", "Esc"});
  rig.Open();
  // Opened at 61; one value per pass: 62, 63 (turns, shown once), 62, 61.
  EXPECT_EQ(redWhileOpen, 63);
  EXPECT_EQ(rig.State().PulseLevel, 61);
  EXPECT_EQ(rig.State().PulseStep, -1);
  EXPECT_EQ(rig.Dac5(), (pc::vga::DacEntry{42, 0, 42}));
  EXPECT_EQ(furthest, 560) << "rows 8-32 on screen";
  EXPECT_EQ(rig.machine.Video().CrtController().StartAddress(), 0);
  EXPECT_TRUE(cursorHidden);
  EXPECT_EQ(rig.machine.Mem().Read16(pc::kBdaCursorShape), 0x0607);
  EXPECT_EQ(rig.Char(1, 26), 0) << "row 26 cleared";
  EXPECT_EQ(rig.Char(1, 33), 0) << "row 33 cleared";
}

TEST(SoundPanel, ThePulseTurnsAtElevenAndContinuesAcrossOpenings) {
  app::SoundPanelState state = Playing();
  state.PulseLevel = 13;
  state.PulseStep = -1;
  PanelRig rig(state);
  rig.Keys({"x", "Esc"});
  rig.Open();  // 12, 11 (turns)
  EXPECT_EQ(rig.State().PulseLevel, 11);
  EXPECT_EQ(rig.State().PulseStep, 1);
  rig.Keys({"x", "x", "Esc"});
  rig.Open();  // 12, 13, 14
  EXPECT_EQ(rig.State().PulseLevel, 14);
  EXPECT_EQ(rig.State().PulseStep, 1);
}

TEST(SoundPanel, CtrlSInAFormOpensItAndEditingResumesInTheSameField) {
  Harness h;
  h.sound.detectResult = 0;
  h.settings.SoundAnswer = 'Y';
  h.sound.levels = {0x40FF};
  const Outcome out = h.Run(Script("1ab<Ctrl-S><Pause 3000><Dump attr><Esc>c<Dump><Enter>d<Dump>"));
  ASSERT_EQ(out.screens.size(), 3u);
  const Screen& panel = out.screens[0];
  // Rows 8-32 of text memory are on screen: the panel fills the bottom six rows.
  EXPECT_NE(panel.Text(20).find("[ Sound Panel ]"), std::string::npos) << panel.Text(20);
  EXPECT_EQ(panel.Text(21, 75, 77), ".On");
  EXPECT_EQ(panel.Text(22, 68, 70), "255");
  EXPECT_EQ(panel.Text(23, 68, 70), ".64");
  EXPECT_EQ(panel.Text(23, 31, 38), std::string(8, '\xFE'));
  EXPECT_EQ(panel.Attr(31, 23), 5);
  // Back in the form: the same field goes on.
  EXPECT_EQ(out.screens[1].Text(2, 36, 38), "abc");
  EXPECT_EQ(out.screens[2].Text(3, 36, 36), "d");
}

}  // namespace
}  // namespace app_test
