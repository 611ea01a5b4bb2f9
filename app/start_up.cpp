/*
 * Takes the program from launch to a cleared text screen, deciding on the way whether music plays.
 * The disk space is checked before the module is loaded or the user asked anything, and nullopt
 * tells the caller not to go on. DecideSound weighs the environment, the card and the user's
 * answer, which AskYesNo takes from the settings or the keyboard.
 */
#include "app/start_up.h"

#include <string>

namespace app {

namespace {

constexpr int64_t kRequiredDiskSpace = 4000;
constexpr uint32_t kFadeDelayMs = 5;
constexpr uint32_t kWindowsPauseMs = 170;
constexpr uint8_t kEnter = 13;

}  // namespace

StartUp::StartUp(Services& services, const Settings& settings, const SessionPolicy& session,
                 SoundPort& sound)
    : m_(services), settings_(settings), session_(session), sound_(sound) {}

std::optional<StartUpState> StartUp::RunStartUp(ModuleBlock& block, SoundPanel& panel) {
  pc::Console& console = m_.console;
  m_.machine.DosServices().SetBreakChecking(false);
  console.CheckBreak = false;
  if (session_.ShowsConsoleLines()) console.WriteLine();

  const int64_t free = m_.machine.DosServices().DiskFree();
  // Exactly 4000 bytes is enough; a negative result would stop the run too.
  if (free < kRequiredDiskSpace) {
    console.WriteLine("Execution Halted! Insufficient Disk Space! (" + std::to_string(free) +
                      " Bytes Available)");
    console.WriteLine("About 4K Is Required To Save Your Application, Please Free Some Space.");
    return std::nullopt;
  }

  StartUpState state;
  // Loaded before sound is decided, so ModuleSegment is set whatever the answer.
  state.ModuleSegment = block.Load(m_.resources.MusicModule);
  // Captured while the colours are still at full strength, before the fade.
  m_.palette.CapturePalette();
  // Without sound no card is probed and no question asked.
  state.SoundAvailable = session_.MayPlaySound() && DecideSound();
  if (state.SoundAvailable) panel.StartMusic(state.ModuleSegment);

  m_.palette.FadeOut(kFadeDelayMs);
  console.ClrScr();
  console.TextMode(3);
  // Read after TextMode, so that entry 5 is not saved as the fade left it.
  m_.palette.ReadDacEntry(5, state.SavedDacEntry5[0], state.SavedDacEntry5[1],
                          state.SavedDacEntry5[2]);
  return state;
}

bool StartUp::DecideSound() {
  pc::Console& console = m_.console;
  const env::EnvironmentCode code = m_.environment.DetectedEnvironment;
  // Tested before the card, which is therefore not probed under Windows.
  if (env::KindOf(code) == env::EnvironmentKind::Windows) {
    console.WriteLine("MS Windows Detected!");
    console.WriteLine("Sound Disabled.");
    console.Delay(kWindowsPauseMs);
    return false;
  }
  if (sound_.DetectSoundCard() != 0) {
    console.WriteLine("No Sound Blaster Found!");
    return false;
  }
  if (env::KindOf(code) == env::EnvironmentKind::Multitasking) {
    console.WriteLine("Multitasking Environment Detected!");
    console.Write("Sound May Be Unsafe, Initialize Anyhow? <y/N> ");
    // Only Y agrees: Enter takes the prompt's capital N, while in the question below it means yes.
    return AskYesNo() == 'Y';
  }
  console.Write("Sound Blaster Found, Do You Wish To Use It? <Y/n> ");
  return AskYesNo() != 'N';
}

uint8_t StartUp::AskYesNo() {
  uint8_t key = 0;
  if (settings_.SoundAnswer) {
    key = static_cast<uint8_t>(*settings_.SoundAnswer);
  } else {
    for (;;) {
      key = m_.console.ReadKey();
      // Without the second read, a scan code of 89 would pass for the letter Y.
      if (key == 0) {
        m_.console.ReadKey();  // an extended key is skipped whole
        continue;
      }
      if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 'a' + 'A');
      if (key == 'Y' || key == 'N' || key == kEnter) break;
    }
  }
  // An answer from the settings is echoed just like a typed one.
  m_.console.WriteChar(key);
  return key;
}

}  // namespace app
