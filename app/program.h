#pragma once
// The application: start-up checks and the sound decision, the main menu, the form entry loop,
// the application file with its boxes, the sound settings panel and the exit screen. One Program
// owns the whole run's state and the modules it drives, over one machine.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/application_file.h"
#include "app/positions.h"
#include "app/resources.h"
#include "app/settings.h"
#include "app/sound_port.h"
#include "env/environment_probe.h"
#include "input/field_editor.h"
#include "input/key_reader.h"
#include "pc/machine.h"
#include "screen/cursor.h"
#include "screen/direct_video.h"
#include "screen/palette.h"
#include "screen/scroll.h"
#include "screen/transitions.h"

namespace app {

// How a run ended. `report` is empty on every orderly end; after a run-time error it holds the
// run-time library's report, for the front end to show once it has given the terminal back.
// When that error stopped the application file being written, `unsavedApplication` holds the
// file's bytes as they would have been written (CP437, CR LF line ends), so that the answers can
// still be saved by hand.
struct RunResult {
  int exitCode = 0;
  std::string report;
  std::string unsavedApplication;
};

// Exit code of the halt at start-up when the drive has too little free space for the file.
inline constexpr int kDiskSpaceExitCode = 1;

// Three credits, "/" at character positions 25 and 50.
inline constexpr std::string_view CreditsLine =
    "   Code: Vesk Marrow    /   Art: Ilsa Quentry    /  Music: Oren Tamblyn ";

class Program {
 public:
  // Module start-up, in this order: direct video, key reader, cursor and field editor,
  // environment probe, smooth scrolling.
  Program(pc::Machine& machine, const Settings& settings, SoundPort& sound,
          const Resources& resources);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The whole program from start-up to the exit screen (or a stop on the way).
  RunResult Run();

  // One menu cycle: set-up, key loop, then the chosen form. False once the program has shown the
  // exit screen and is to end.
  bool RunMainMenu();
  // Redraws the menu line with item `position` highlighted; values outside 1..6 do nothing.
  void HighlightMenuItem(int16_t position);
  // Edits the fifteen fields until F10 or Esc; Esc leaves FormCancelled set.
  void RunFormEntry();
  // From F10 to the closing box. False when the program is to end (the exit screen has run).
  bool WriteApplication();
  void AskAbbreviation();
  // The progress bar: `cells` light-shade cells on row 8 of the abbreviation box from column 15.
  void ShowProgress(uint16_t cells);
  void ShowExitScreen();
  void AnimateCredits(std::string_view text);
  void SoundPanel();
  void DrawLevelSliders();
  void DrawSoundState();

  // Program state, alive for the whole run.
  bool SoundAvailable = true;  // music may be used in this run
  bool SoundOn = true;         // music playing
  uint16_t ModuleSegment = 0;  // paragraph of the heap copy of the music module
  uint8_t VolumeFactor = 0;
  uint8_t Amplification = 0;
  std::array<uint8_t, 3> SavedDacEntry5{};  // red, green, blue after the text mode was set
  int16_t PulseLevel = 12;                  // red of DAC entry 5 in the sound panel
  int16_t PulseStep = 1;
  Position CurrentPosition = 1;
  uint8_t CurrentField = 1;
  uint16_t AbbreviationAttempts = 0;
  AnswerSlots AnswerTable;
  std::array<uint8_t, 160> SavedMenuRow{};  // the menu line as decoded, characters and attributes
  std::string ApplicationTitle;
  std::string ApplicationFileName;
  std::string Abbreviation;  // survives into the next application of the run
  bool FormCancelled = false;

  // The modules, for tests that look inside.
  input::FieldEditor& Editor() { return editor_; }
  screen::Palette& PaletteUnit() { return palette_; }
  env::EnvironmentProbe& Environment() { return environment_.probe; }

  // The module block: 3508 bytes, the 3492-byte module from the first paragraph above its start.
  static constexpr uint32_t kModuleBlockBytes = 3508;
  pc::Linear ModuleBlock() const { return moduleBlock_; }

 private:
  // The environment probe runs as part of module start-up, before smooth scrolling.
  struct ProbedEnvironment {
    explicit ProbedEnvironment(pc::Machine& machine) : probe(machine) { probe.ProbeEnvironment(); }
    env::EnvironmentProbe probe;
  };
  class ApplicationFile;

  // Start-up up to the first menu cycle; false when the disk check stopped the program.
  bool StartUp();
  void DecideSound();
  // Reads console keys until Y, N or Enter (upper-cased, extended keys skipped) and echoes it.
  uint8_t AskYesNo();
  // Writes the file through a temporary file renamed into place when complete. In door mode an
  // existing file of the name is kept and ApplicationFileName becomes the name written.
  void SaveApplicationFile();
  // "Saving Application [NAME]..." on the abbreviation box.
  void ShowSavingLine();
  // The closing box with the settings; false when the program is to end.
  bool ShowClosingBox();
  void DrawClosingBoxSettings();
  // Door mode: the board has the file already; the box names it instead of asking for an upload.
  void DrawClosingBoxDoor();
  bool DoorMode() const { return settings_.Door.has_value(); }
  // Stops the music, gives back the module block and turns break checking on again; safe to call
  // on any way out, more than once.
  void ReleaseSystem();
  void StopMusic();

  pc::Machine& machine_;
  pc::Console& console_;
  Settings settings_;
  SoundPort& sound_;
  Resources resources_;

  screen::DirectVideo video_;
  input::KeyReader keys_;
  screen::Cursor cursor_;
  input::FieldEditor editor_;
  ProbedEnvironment environment_;
  screen::SmoothScrolling scroll_;
  screen::Transitions transitions_;
  screen::Palette palette_;

  bool soundDecided_ = false;  // the music may have been started from here on
  pc::Linear moduleBlock_ = 0;
  bool moduleBlockHeld_ = false;
  std::string unsavedApplication_;  // the file's bytes while it is being written
};

}  // namespace app
