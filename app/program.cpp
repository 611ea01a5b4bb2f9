/*
 * Drives the whole run and decides after each screen what comes next. Run wraps the session in the
 * handlers that turn errors and a front-end stop into a result, and every path goes through the
 * same teardown. Within the session, start-up comes first and its result feeds each menu cycle; a
 * cycle returns true to show the menu again and false once the exit screen has run.
 */
#include "app/program.h"

#include "app/application_file.h"
#include "app/run_time_error.h"

namespace app {

// Members are built in the order they are declared in the class, which matters here: the session
// policy reads settings_, and the screens keep references to services_ and the policy.
Program::Program(pc::Machine& machine, const Settings& settings, SoundPort& sound,
                 const Resources& resources)
    : settings_(settings),
      session_(MakeSessionPolicy(settings_)),
      resources_(resources),
      services_(machine, resources_),
      block_(machine.ConventionalHeap(), machine.Mem()),
      panel_(services_, sound),
      startUp_(services_, settings_, *session_, sound),
      menu_(services_),
      form_(services_),
      abbreviation_(services_),
      closingBox_(services_, settings_, *session_),
      exitScreen_(services_) {}

void Program::RunSession(RunResult& result) {
  // Done before start-up, so files left by an earlier session are gone before the free space is
  // judged.
  session_->TidyUp(services_.machine.DosServices());
  if (std::optional<StartUpState> started = startUp_.RunStartUp(block_, panel_)) {
    started_ = *started;
    while (RunMainMenu()) {
    }
  } else {
    result.exitCode = kDiskSpaceExitCode;
  }
}

RunResult Program::Run() {
  RunResult result;
  try {
    RunSession(result);
  } catch (const RunTimeError& error) {
    ReleaseSystem();
    services_.console.TextMode(3);
    services_.cursor.RestoreCursor();
    return {error.Code(), error.what(), error.Unsaved(), error.UnsavedName()};
  } catch (const pc::HeapOverflow& error) {
    // If the module block itself could not be allocated, it was never marked as held and its
    // release does nothing.
    ReleaseSystem();
    return {203, error.what(), {}, {}};
  } catch (const pc::Shutdown& shutdown) {
    // The front end ended the run (window closed, signal, script over): the music must stop all
    // the same, and the machine is left tidy.
    ReleaseSystem();
    services_.cursor.RestoreCursor();
    return {shutdown.ExitCode(), {}, {}, {}};
  }
  ReleaseSystem();
  return result;
}

bool Program::RunMainMenu() {
  form_.ClearAnswers();
  abbreviation_.ResetAttempts();
  panel_.ResetPulse();
  menu_.ShowMainMenu(started_.SavedDacEntry5);
  const std::optional<Position> position = menu_.ChoosePosition();
  if (!position) {
    exitScreen_.ShowExitScreen();
    return false;
  }

  form_.ShowForm(*position, started_.SoundAvailable);
  // Comes after ClearAnswers, which would erase the offered handle.
  if (const std::string handle = session_->OfferedHandle(); !handle.empty()) {
    form_.OfferHandle(*position, handle);
  }
  // Stays empty without sound, which makes the form ignore Ctrl-S.
  std::function<void()> soundPanel;
  if (started_.SoundAvailable) {
    soundPanel = [this] { panel_.RunSoundPanel(started_.ModuleSegment, started_.SavedDacEntry5); };
  }
  form_.RunFormEntry(*position, soundPanel);
  if (form_.State().FormCancelled) return true;
  return WriteApplication(*position);
}

bool Program::WriteApplication(Position position) {
  abbreviation_.ShowAbbreviationBox();
  std::string fileName = ApplicationFileName(abbreviation_.AskAbbreviation(), position);
  pc::Dos& dos = services_.machine.DosServices();
  // Only a forecast for the saving line; the name really used is the one WriteApplicationFile
  // returns.
  fileName = session_->ExpectedName(dos, fileName);
  abbreviation_.ShowSavingLine(fileName);

  const ApplicationText text =
      ComposeApplication(ApplicationTitleFrom(PositionTable(position).FormTitle), position,
                         form_.WriteAnswers(), settings_);
  const std::string written =
      WriteApplicationFile(dos, fileName, text, session_->SharedDirectoryNode(),
                           [this](uint16_t cells) { abbreviation_.ShowProgress(cells); });
  if (written != fileName) {
    // Another caller took the name while this file was written: show the one it got (of the
    // same length, so the line is overwritten whole).
    fileName = written;
    abbreviation_.ShowSavingLine(fileName);
  }

  if (closingBox_.ShowClosingBox(fileName)) return true;
  exitScreen_.ShowExitScreen();
  return false;
}

void Program::ReleaseSystem() {
  // The music stops before the block that holds its module is given back.
  panel_.StopMusic();
  block_.Release();
  services_.machine.DosServices().SetBreakChecking(true);
  services_.console.CheckBreak = true;
}

}  // namespace app
