#include "app/program.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "assets/screens.h"
#include "screen/uncrunch.h"

namespace app {

namespace {

// Colour text buffer offsets: row r (1-based) starts at (r - 1) * 160.
constexpr uint32_t kRowBytes = 160;
constexpr pc::Linear RowAddress(int row) {
  return pc::kColourText + static_cast<pc::Linear>(row - 1) * kRowBytes;
}
constexpr uint32_t kTextMemoryBytes = 32000;  // rows 1-200, cleared at every menu cycle
constexpr int kDecodedMenuRow = 48;           // the menu line in the off-screen page
constexpr int kMenuRow = 23;                  // ... and on screen after the slide-in
constexpr uint32_t kOldPageBytes = 4000;      // rows 27-51 cleared before a form is decoded

constexpr int64_t kRequiredDiskSpace = 4000;
constexpr uint16_t kSampleRate = 18050;
constexpr uint32_t kFadeDelayMs = 5;
constexpr uint32_t kWindowsPauseMs = 170;

constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
// Console scan codes of the extended keys the menu and the panel know.
constexpr uint8_t kScanHome = 71, kScanUp = 72, kScanPgUp = 73, kScanLeft = 75, kScanRight = 77,
                  kScanEnd = 79, kScanDown = 80, kScanPgDn = 81;

// The highlight and the boxes' console texts: light cyan on red.
constexpr uint8_t kHighlightAttribute = 0x4B;
constexpr uint8_t kClosingPromptAttribute = 0xCF;  // blinking bright white on red
constexpr std::string_view kClosingPrompt = " Hit ESC For Main Menu, Any Other Key To Exit To DOS ";
// A door's caller goes back to the board, not to DOS; the same 53 cells.
constexpr std::string_view kDoorClosingPrompt =
    " Hit ESC For Main Menu, Any Other Key To Exit To BBS ";

// The abbreviation box: the field inside its brackets, the saving line and the progress track.
constexpr uint8_t kAbbreviationColumn = 64, kAbbreviationRow = 5, kAbbreviationLength = 3;
constexpr uint8_t kSavingColumn = 15, kSavingRow = 7, kProgressRow = 8, kClosingPromptRow = 9;
constexpr uint8_t kShadeCell = 0xB1;  // "▒"

// The sound panel, drawn below the visible screen and scrolled up by 112 scan lines.
constexpr uint32_t kPanelClearOffset = 4000;  // rows 26-33
constexpr uint32_t kPanelClearBytes = 1280;
constexpr int16_t kPanelScroll = 112;
constexpr uint8_t kPanelStateRow = 28, kVolumeRow = 29, kAmplificationRow = 30;
constexpr uint16_t kInputStatus = 0x3DA;
constexpr uint8_t kVerticalRetrace = 0x08;
constexpr uint8_t kFilledCell = 0xFE, kEmptyCell = 0xFA;
constexpr uint8_t kPulseTop = 62, kPulseBottom = 12;

// The exit screen: the credits staged at row 26, shown at row 17 from column 5.
constexpr int kCreditsStageRow = 26, kCreditsRow = 17, kCreditsColumn = 5;
constexpr uint32_t kStagedBytes = 8000;  // rows 26-75, cleared at the very end

// The run-time library's input/output error: ends the program with a report and the error number
// as exit code.
class RunTimeError : public std::runtime_error {
 public:
  RunTimeError(int code, const std::string& report) : std::runtime_error(report), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

std::string UpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

void Erase(std::string& text, char c) {
  text.erase(std::remove(text.begin(), text.end(), c), text.end());
}

// `name` when no file has it, else the first alternate name that is free; nullopt when all are
// taken.
std::optional<std::string> FreeFileName(const pc::Dos& dos, const std::string& name) {
  if (!dos.Exists(name)) return name;
  for (int n = 1; n <= kMaxAlternateNames; ++n) {
    std::string alternate = AlternateFileName(name, n);
    if (!dos.Exists(alternate)) return alternate;
  }
  return std::nullopt;
}

}  // namespace

// The application file on its way to disk: written under a temporary name in the same directory
// and renamed over the target only once complete, so that a failure keeps any earlier file of
// the target's name and leaves no partial file behind. With `keepExisting` (door mode) a file of
// the target's name is never replaced: the new file takes the first free alternate name.
class Program::ApplicationFile {
 public:
  ApplicationFile(pc::Dos& dos, std::string name, std::string temporary = {},
                  bool keepExisting = false)
      : dos_(dos),
        name_(std::move(name)),
        temporary_(std::move(temporary)),
        keepExisting_(keepExisting) {
    // The temporary file is created exclusively: whatever already has a candidate name (a file
    // of the user's, another writer's temporary file) is left alone and the next name is tried.
    const std::string base = temporary_.empty() ? name_.substr(0, name_.rfind('.'))
                                                : temporary_.substr(0, temporary_.rfind('.'));
    for (int attempt = 0;; ++attempt) {
      char extension[8];
      std::snprintf(extension, sizeof extension, attempt == 0 ? ".$$$" : ".$%02d", attempt);
      temporary_ = base + extension;
      const uint16_t error = dos_.CreateNew(temporary_, handle_);
      if (error == pc::dos_error::kFileExists && attempt < 99) continue;
      Check(error);
      break;
    }
    open_ = true;
    created_ = true;
  }
  ~ApplicationFile() { Discard(); }

  void WriteLine(std::string_view text) {
    std::string line(text);
    line += "\r\n";
    Check(dos_.Write(handle_, {reinterpret_cast<const uint8_t*>(line.data()), line.size()}));
  }

  // Closes the temporary file and renames it over the target; returns the name written.
  std::string Commit() {
    open_ = false;
    Check(dos_.Close(handle_));
    if (keepExisting_) {
      // Another node may save a file of the chosen name at any moment: the rename itself refuses
      // a taken name, and the next free one is tried.
      for (;;) {
        auto free = FreeFileName(dos_, name_);
        if (!free) {
          Discard();
          throw RunTimeError(pc::dos_error::kAccessDenied,
                             "Runtime error 5 writing " + name_ + ": " +
                                 std::string(pc::DosErrorName(pc::dos_error::kAccessDenied)) +
                                 " (it and every alternate name up to " +
                                 AlternateFileName(name_, kMaxAlternateNames) + " are taken)");
        }
        name_ = *free;
        const uint16_t error = dos_.RenameNew(temporary_, name_);
        if (error == pc::dos_error::kFileExists) continue;
        Check(error);
        break;
      }
    } else {
      Check(dos_.Rename(temporary_, name_));
    }
    written_ = true;
    return name_;
  }

 private:
  void Check(uint16_t error) {
    if (error == pc::dos_error::kNone) return;
    const std::string reason = dos_.HostReason();
    Discard();
    throw RunTimeError(error, "Runtime error " + std::to_string(error) + " writing " + name_ +
                                  ": " + std::string(pc::DosErrorName(error)) + " (" + reason +
                                  ")");
  }

  // Closes and deletes the temporary file unless it became the target.
  void Discard() {
    if (written_) return;
    written_ = true;
    if (open_) {
      open_ = false;
      dos_.Close(handle_);
    }
    if (created_ && dos_.Exists(temporary_)) dos_.Delete(temporary_);
  }

  pc::Dos& dos_;
  std::string name_, temporary_;
  bool keepExisting_;
  int handle_ = -1;
  bool open_ = false;
  bool created_ = false;  // the temporary file is this writer's own
  bool written_ = false;
};

Program::Program(pc::Machine& machine, const Settings& settings, SoundPort& sound,
                 const Resources& resources)
    : machine_(machine),
      console_(machine.Con()),
      settings_(settings),
      sound_(sound),
      resources_(resources),
      video_(machine),
      keys_(machine),
      cursor_(machine),
      editor_(machine, keys_, video_),
      environment_(machine),
      scroll_(machine),
      transitions_(machine),
      palette_(machine) {}

RunResult Program::Run() {
  try {
    if (!StartUp()) {
      ReleaseSystem();
      return {kDiskSpaceExitCode, {}, {}};
    }
    while (RunMainMenu()) {
    }
    return {};
  } catch (const RunTimeError& error) {
    ReleaseSystem();
    console_.TextMode(3);
    cursor_.RestoreCursor();
    return {error.Code(), error.what(), std::move(unsavedApplication_)};
  } catch (const pc::HeapOverflow& error) {
    ReleaseSystem();
    return {203, error.what(), {}};
  } catch (const pc::Shutdown& shutdown) {
    // The front end ended the run (window closed, signal, script over): the music must stop all
    // the same, and the machine is left tidy.
    ReleaseSystem();
    cursor_.RestoreCursor();
    return {shutdown.ExitCode(), {}, {}};
  }
}

bool Program::StartUp() {
  machine_.DosServices().SetBreakChecking(false);
  console_.CheckBreak = false;
  if (!DoorMode()) console_.WriteLine();

  const int64_t free = machine_.DosServices().DiskFree();
  if (free < kRequiredDiskSpace) {
    console_.WriteLine("Execution Halted! Insufficient Disk Space! (" + std::to_string(free) +
                       " Bytes Available)");
    console_.WriteLine("About 4K Is Required To Save Your Application, Please Free Some Space.");
    return false;
  }

  SoundAvailable = true;
  SoundOn = true;

  // The kit finds the module's parts by paragraph offsets from its first byte, so the copy starts
  // on the first paragraph boundary strictly above the block's start; the 16 spare bytes of the
  // block absorb the shift.
  moduleBlock_ = machine_.ConventionalHeap().Allocate(kModuleBlockBytes);
  moduleBlockHeld_ = true;
  ModuleSegment = static_cast<uint16_t>(moduleBlock_ / 16 + 1);
  machine_.Mem().Load(pc::Linear{ModuleSegment} * 16, resources_.MusicModule);

  palette_.CapturePalette();
  if (DoorMode()) {
    SoundAvailable = false;  // a door's caller hears nothing: no card probed, no question
  } else {
    DecideSound();
  }
  soundDecided_ = true;
  if (SoundAvailable) {
    sound_.PlayModule(ModuleSegment, kSampleRate);
    VolumeFactor = static_cast<uint8_t>(sound_.GetLevels() & 0xFF);
    Amplification = static_cast<uint8_t>(sound_.GetLevels() >> 8);
  }

  palette_.FadeOut(kFadeDelayMs);
  console_.ClrScr();
  console_.TextMode(3);
  palette_.ReadDacEntry(5, SavedDacEntry5[0], SavedDacEntry5[1], SavedDacEntry5[2]);
  return true;
}

void Program::DecideSound() {
  const env::EnvironmentCode code = environment_.probe.DetectedEnvironment;
  if (env::KindOf(code) == env::EnvironmentKind::Windows) {
    console_.WriteLine("MS Windows Detected!");
    console_.WriteLine("Sound Disabled.");
    console_.Delay(kWindowsPauseMs);
    SoundAvailable = false;
    return;
  }
  if (sound_.DetectSoundCard() != 0) {
    console_.WriteLine("No Sound Blaster Found!");
    SoundAvailable = false;
    return;
  }
  if (env::KindOf(code) == env::EnvironmentKind::Multitasking) {
    console_.WriteLine("Multitasking Environment Detected!");
    console_.Write("Sound May Be Unsafe, Initialize Anyhow? <y/N> ");
    SoundAvailable = AskYesNo() == 'Y';
  } else {
    console_.Write("Sound Blaster Found, Do You Wish To Use It? <Y/n> ");
    SoundAvailable = AskYesNo() != 'N';
  }
}

uint8_t Program::AskYesNo() {
  uint8_t key = 0;
  if (settings_.SoundAnswer) {
    key = static_cast<uint8_t>(*settings_.SoundAnswer);
  } else {
    for (;;) {
      key = console_.ReadKey();
      if (key == 0) {
        console_.ReadKey();  // an extended key is skipped whole
        continue;
      }
      if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 'a' + 'A');
      if (key == 'Y' || key == 'N' || key == kEnter) break;
    }
  }
  console_.WriteChar(key);
  return key;
}

bool Program::RunMainMenu() {
  cursor_.HideCursor();
  palette_.WriteDacEntry(5, SavedDacEntry5[0], SavedDacEntry5[1], SavedDacEntry5[2]);

  editor_.FieldFillChar = ' ';
  editor_.FieldExitKeys = {input::KeyEnter, input::KeyCtrlS, input::KeyEsc,
                           input::KeyF10,   input::KeyUp,    input::KeyDown};
  editor_.FieldEscAllowed = true;
  editor_.FieldForeground = 3;
  editor_.FieldBackground = 0;
  editor_.FieldBeep = false;

  for (std::string& answer : AnswerTable) answer.clear();
  machine_.Mem().Fill(pc::kColourText, kTextMemoryBytes, 0);
  screen::UncrunchScreen(machine_.Mem(), resources_.MainMenuScreen, 26, 1,
                         static_cast<uint16_t>(resources_.MainMenuScreen.size()));
  std::memcpy(SavedMenuRow.data(), machine_.Mem().At(RowAddress(kDecodedMenuRow)),
              SavedMenuRow.size());
  transitions_.SlideIn();

  CurrentPosition = 1;
  CurrentField = 1;
  AbbreviationAttempts = 0;
  PulseLevel = 12;
  PulseStep = 1;
  HighlightMenuItem(1);

  uint8_t key = 0;
  for (;;) {
    key = console_.ReadKey();
    bool chosen = false;
    if (key == 0) {
      switch (console_.ReadKey()) {
        case kScanRight:
        case kScanDown:
          CurrentPosition = CurrentPosition == kPositionCount ? 1 : CurrentPosition + 1;
          break;
        case kScanLeft:
        case kScanUp:
          CurrentPosition = CurrentPosition == 1 ? kPositionCount : CurrentPosition - 1;
          break;
        case kScanHome:
        case kScanPgUp:
          CurrentPosition = 1;
          break;
        case kScanEnd:
        case kScanPgDn:
          CurrentPosition = kPositionCount;
          break;
        default:
          break;
      }
    } else if (key >= '1' && key <= '6') {
      CurrentPosition = static_cast<Position>(key - '0');
      chosen = true;
    } else if (key == kEnter || key == kEsc) {
      chosen = true;
    }
    HighlightMenuItem(static_cast<int16_t>(CurrentPosition));
    if (chosen) break;
  }

  if (key == kEsc) {
    ShowExitScreen();
    return false;
  }

  machine_.Mem().Fill(RowAddress(27), kOldPageBytes, 0);
  transitions_.SlideOut();
  const PositionEntry& position = PositionTable(CurrentPosition);
  ApplicationFileName = std::string(position.FileSuffix);
  ApplicationTitle = std::string(position.FormTitle);
  const screen::CrunchedScreen form = resources_.FormScreens[CurrentPosition - 1];
  screen::UncrunchScreen(machine_.Mem(), form, 26, 1, static_cast<uint16_t>(form.size()));
  if (SoundAvailable) {
    screen::UncrunchScreen(machine_.Mem(), resources_.SoundHintScreen, 50, 19,
                           static_cast<uint16_t>(resources_.SoundHintScreen.size()));
  }
  transitions_.SlideIn();

  if (DoorMode()) {
    const size_t length = FieldLayout(CurrentPosition, 1).FieldMaxLength;
    AnswerTable[0] = settings_.Door->Alias.substr(0, length);
  }
  RunFormEntry();
  if (FormCancelled) return true;
  return WriteApplication();
}

void Program::HighlightMenuItem(int16_t position) {
  if (position < 1 || position > kPositionCount) return;
  std::memcpy(machine_.Mem().At(RowAddress(kMenuRow)), SavedMenuRow.data(), SavedMenuRow.size());
  const PositionEntry& entry = PositionTable(static_cast<Position>(position));
  console_.TextAttr = kHighlightAttribute;
  cursor_.SetCursorPos(entry.MenuColumn, kMenuRow);
  console_.Write(entry.MenuLabel);
}

void Program::RunFormEntry() {
  FormCancelled = false;
  CurrentField = 1;
  for (;;) {
    const FieldPlace place = FieldLayout(CurrentPosition, CurrentField);
    std::string& answer = AnswerTable[CurrentField - 1];
    if (CurrentField == kAgeSlot) {
      editor_.EditNumberField(place.FieldColumn, place.FieldRow, place.FieldMaxLength, "", 0,
                              answer);
    } else {
      editor_.EditTextField(place.FieldColumn, place.FieldRow, place.FieldMaxLength, "", 0, answer);
    }
    switch (editor_.FieldLastKey) {
      case input::KeyUp:
        CurrentField = CurrentField == 1 ? kSlotCount : CurrentField - 1;
        break;
      case input::KeyEnter:
      case input::KeyDown:
        CurrentField = CurrentField == kSlotCount ? 1 : CurrentField + 1;
        break;
      default:
        break;
    }
    if (editor_.FieldLastKey == input::KeyCtrlS) {
      if (SoundAvailable) SoundPanel();
    } else if (editor_.FieldLastKey == input::KeyEsc) {
      transitions_.SlideOut();
      FormCancelled = true;
      return;
    }
    if (editor_.FieldLastKey == input::KeyF10) return;
  }
}

bool Program::WriteApplication() {
  ApplicationTitle = ApplicationTitleFrom(ApplicationTitle);

  editor_.FieldFillChar = '.';
  editor_.FieldExitKeys = {input::KeyEnter};
  editor_.FieldEscAllowed = false;
  editor_.FieldForeground = 11;
  editor_.FieldBackground = 4;

  console_.TextAttr = kHighlightAttribute;
  transitions_.SaveTopRows();
  screen::UncrunchScreen(machine_.Mem(), resources_.AbbreviationBoxScreen, 4, 13,
                         static_cast<uint16_t>(resources_.AbbreviationBoxScreen.size()));
  AskAbbreviation();
  cursor_.HideCursor();
  if (Abbreviation.size() == 1) Abbreviation += '!';
  ApplicationFileName = Abbreviation + ApplicationFileName;
  if (DoorMode()) {
    // The name the file will most likely get; SaveApplicationFile has the last word.
    if (auto free = FreeFileName(machine_.DosServices(), UpperCase(ApplicationFileName))) {
      ApplicationFileName = *free;
    }
  }

  ShowSavingLine();
  SaveApplicationFile();
  return ShowClosingBox();
}

void Program::ShowSavingLine() {
  cursor_.SetCursorPos(kSavingColumn, kSavingRow);
  console_.Write("Saving Application [" + UpperCase(ApplicationFileName) + "]...");
}

void Program::AskAbbreviation() {
  for (;;) {
    editor_.EditLetterField(kAbbreviationColumn, kAbbreviationRow, kAbbreviationLength, "", 0,
                            Abbreviation);
    Erase(Abbreviation, ' ');
    Erase(Abbreviation, '.');
    ++AbbreviationAttempts;
    Abbreviation = UpperCase(Abbreviation);
    if (!Abbreviation.empty() || AbbreviationAttempts >= 3) break;
  }
  if (Abbreviation.empty()) Abbreviation = "ASS";
}

void Program::SaveApplicationFile() {
  for (std::string& answer : AnswerTable) answer = WrittenAnswer(answer);
  const ApplicationText text =
      ComposeApplication(ApplicationTitle, CurrentPosition, AnswerTable, settings_);
  // Kept until the file is on disk: a failed write hands it to the user instead.
  unsavedApplication_ = text.Bytes();
  ApplicationFile file(machine_.DosServices(), UpperCase(ApplicationFileName),
                       DoorMode() ? NodeTemporaryName(settings_.Door->Node) : std::string(),
                       DoorMode());
  auto step = text.progress.begin();
  for (size_t i = 0; i < text.lines.size(); ++i) {
    file.WriteLine(text.lines[i]);
    for (; step != text.progress.end() && step->afterLines == i + 1; ++step)
      ShowProgress(step->cells);
  }
  const std::string written = file.Commit();
  unsavedApplication_.clear();
  if (written != UpperCase(ApplicationFileName)) {
    // Another caller took the name while this file was written: show the one it got (of the
    // same length, so the line is overwritten whole).
    ApplicationFileName = written;
    ShowSavingLine();
  }
}

void Program::ShowProgress(uint16_t cells) {
  cursor_.SetCursorPos(kSavingColumn, kProgressRow);
  console_.Write(std::string(cells, static_cast<char>(kShadeCell)));
}

bool Program::ShowClosingBox() {
  screen::UncrunchScreen(machine_.Mem(), resources_.ClosingBoxScreen, 11, 18,
                         static_cast<uint16_t>(resources_.ClosingBoxScreen.size()));
  if (DoorMode()) {
    DrawClosingBoxDoor();
  } else {
    DrawClosingBoxSettings();
  }
  cursor_.SetCursorPos(kSavingColumn, kClosingPromptRow);
  console_.TextAttr = kClosingPromptAttribute;
  while (console_.KeyPressed()) console_.ReadKey();  // an extended key's scan code goes too
  console_.Write(DoorMode() ? kDoorClosingPrompt : kClosingPrompt);
  const uint8_t key = console_.ReadKey();
  console_.TextAttr = 0;
  transitions_.RestoreTopRows();
  if (key == kEsc) {
    transitions_.SlideOut();
    return true;
  }
  ShowExitScreen();
  return false;
}

namespace {

struct ClosingBoxPiece {
  uint8_t attribute;
  std::string text;
};

// Clears a text row of the closing box between its borders and writes the pieces from its text
// column on.
void DrawClosingBoxRow(pc::Memory& memory, uint8_t row,
                       std::initializer_list<ClosingBoxPiece> pieces) {
  const std::string blank(assets::kClosingBoxClearLast - assets::kClosingBoxClearFirst + 1, ' ');
  screen::WriteStringAt(memory, assets::kClosingBoxClearFirst, row, assets::kClosingBoxFill, blank);
  uint8_t column = assets::kClosingBoxTextColumn;
  for (const ClosingBoxPiece& piece : pieces) {
    screen::WriteStringAt(memory, column, row, piece.attribute, piece.text);
    column = static_cast<uint8_t>(column + piece.text.size());
  }
}

}  // namespace

void Program::DrawClosingBoxDoor() {
  pc::Memory& memory = machine_.Mem();
  const uint8_t row = assets::kClosingBoxCallRow;
  DrawClosingBoxRow(memory, row,
                    {{assets::kClosingBoxTree, "\xDA"},
                     {assets::kClosingBoxText, " The Board Has Received Your Application"}});
  DrawClosingBoxRow(memory, static_cast<uint8_t>(row + 1),
                    {{assets::kClosingBoxTree, "\xC3"},
                     {assets::kClosingBoxText, " Saved As "},
                     {assets::kClosingBoxValue, UpperCase(ApplicationFileName)}});
  DrawClosingBoxRow(memory, static_cast<uint8_t>(row + 2),
                    {{assets::kClosingBoxTree, "\xC0"},
                     {assets::kClosingBoxText, " No Upload Needed, Good Luck!"}});
  DrawClosingBoxRow(memory, static_cast<uint8_t>(row + 3), {});
}

void Program::DrawClosingBoxSettings() {
  pc::Memory& memory = machine_.Mem();
  std::string number = settings_.BoardDialNumber;
  std::replace(number.begin(), number.end(), '(', '[');
  std::replace(number.begin(), number.end(), ')', ']');
  const auto draw = [&](uint8_t row, std::initializer_list<ClosingBoxPiece> pieces) {
    DrawClosingBoxRow(memory, row, pieces);
  };
  draw(assets::kClosingBoxCallRow, {{assets::kClosingBoxTree, "\xDA"},
                                    {assets::kClosingBoxText, " Call "},
                                    {assets::kClosingBoxValue, UpperCase(settings_.BoardName)},
                                    {assets::kClosingBoxText, " At "},
                                    {assets::kClosingBoxValue, number}});
  draw(assets::kClosingBoxLogonRow,
       {{assets::kClosingBoxTree, "\xC3"},
        {assets::kClosingBoxText, " Logon As "},
        {assets::kClosingBoxValue, "\"GUEST\""},
        {assets::kClosingBoxText, " w/password "},
        {assets::kClosingBoxValue, "\"" + settings_.GuestPassword + "\""}});
}

void Program::ShowExitScreen() {
  transitions_.SlideOut();
  console_.TextMode(3);
  cursor_.HideCursor();
  palette_.BlackoutPalette();
  console_.TextAttr = 0;
  pc::Memory& memory = machine_.Mem();
  screen::UncrunchScreen(memory, resources_.ExitScreen, 1, 1,
                         static_cast<uint16_t>(resources_.ExitScreen.size()));
  screen::WriteStringAt(memory, 1, kCreditsStageRow, 12, CreditsLine);
  screen::WriteStringAt(memory, 25, kCreditsStageRow, 4, "/");
  screen::WriteStringAt(memory, 50, kCreditsStageRow, 4, "/");
  palette_.FadeIn(kFadeDelayMs);
  AnimateCredits(CreditsLine);
  for (int i = 0; i <= 63; ++i) {
    const auto v = static_cast<uint8_t>(i);
    palette_.WriteDacEntry(0, v, v, v);
    console_.Delay(1);
  }
  std::memmove(memory.At(RowAddress(kCreditsRow) + (kCreditsColumn - 1) * 2),
               memory.At(RowAddress(kCreditsStageRow)), CreditsLine.size() * 2);
  for (int i = 63; i >= 0; --i) {
    const auto v = static_cast<uint8_t>(i);
    palette_.WriteDacEntry(0, v, v, v);
    console_.Delay(1);
  }
  cursor_.SetCursorPos(1, 20);
  StopMusic();
  if (moduleBlockHeld_) {
    machine_.ConventionalHeap().Free(moduleBlock_, kModuleBlockBytes);
    moduleBlockHeld_ = false;
  }
  memory.Fill(RowAddress(kCreditsStageRow), kStagedBytes, 0);
  machine_.DosServices().SetBreakChecking(true);
  cursor_.RestoreCursor();
}

void Program::AnimateCredits(std::string_view text) {
  for (size_t i = 1; i <= text.size(); ++i) {
    const auto column = static_cast<uint8_t>(i + 4);
    const auto c = static_cast<uint8_t>(text[i - 1]);
    console_.TextAttr = 7;
    for (int j = 1; j <= 9; ++j) {
      if (c == '/') console_.TextAttr = 8;
      const auto row = static_cast<uint8_t>(26 - j);
      cursor_.SetCursorPos(column, row);
      console_.WriteChar(c);
      console_.Delay(5);
      cursor_.SetCursorPos(column, row);
      console_.WriteChar(' ');
    }
    cursor_.SetCursorPos(column, kCreditsRow);
    console_.WriteChar(c);
  }
}

void Program::SoundPanel() {
  cursor_.HideCursor();
  machine_.Mem().Fill(pc::kColourText + kPanelClearOffset, kPanelClearBytes, 0);
  screen::UncrunchScreen(machine_.Mem(), resources_.SoundPanelScreen, 27, 1,
                         static_cast<uint16_t>(resources_.SoundPanelScreen.size()));
  palette_.WriteDacEntry(5, static_cast<uint8_t>(PulseLevel), 0, 0);
  DrawLevelSliders();
  DrawSoundState();
  scroll_.SmoothScroll(0, 0, 0, kPanelScroll);

  for (;;) {
    PulseLevel = static_cast<int16_t>(PulseLevel + PulseStep);
    if (PulseLevel > kPulseTop) PulseStep = -1;
    if (PulseLevel < kPulseBottom) PulseStep = 1;
    palette_.WriteDacEntry(5, static_cast<uint8_t>(PulseLevel), 0, 0);
    while ((machine_.In(kInputStatus) & kVerticalRetrace) == 0) {
    }
    if (!console_.KeyPressed()) continue;

    const uint8_t key = console_.ReadKey();
    if (key == 0) {
      const auto levelsChanged = [this] {
        if (SoundOn) sound_.SetLevels(VolumeFactor, Amplification);
      };
      switch (console_.ReadKey()) {
        case kScanUp:
          if (Amplification < 255) {
            ++Amplification;
            levelsChanged();
          }
          break;
        case kScanDown:
          if (Amplification > 0) {
            --Amplification;
            levelsChanged();
          }
          break;
        case kScanRight:
          if (VolumeFactor < 255) {
            ++VolumeFactor;
            levelsChanged();
          }
          break;
        case kScanLeft:
          if (VolumeFactor > 0) {
            --VolumeFactor;
            levelsChanged();
          }
          break;
        default:
          break;
      }
    } else if (key == 'S' || key == 's') {
      if (SoundOn) {
        sound_.StopModule();
        SoundOn = false;
      } else {
        sound_.PlayModule(ModuleSegment, kSampleRate);
        sound_.SetLevels(VolumeFactor, Amplification);
        SoundOn = true;
      }
      DrawSoundState();
    }
    DrawLevelSliders();
    if (key == kEsc) break;
  }

  scroll_.SmoothScroll(0, kPanelScroll, 0, 0);
  palette_.WriteDacEntry(5, SavedDacEntry5[0], SavedDacEntry5[1], SavedDacEntry5[2]);
  cursor_.RestoreCursor();
}

void Program::DrawLevelSliders() {
  pc::Memory& memory = machine_.Mem();
  const std::array<std::pair<uint8_t, uint8_t>, 2> levels{
      {{VolumeFactor, kVolumeRow}, {Amplification, kAmplificationRow}}};
  for (const auto& [level, row] : levels) {
    const std::string digits = std::to_string(level);
    screen::WriteStringAt(memory, 68, row, 1, "...");
    screen::WriteStringAt(memory, static_cast<uint8_t>(71 - digits.size()), row, 9, digits);
  }
  for (const auto& [level, row] : levels) {
    const int filled = (level + 1) / 8;  // 255 fills all 32 cells
    screen::WriteStringAt(memory, 31, row, 5,
                          std::string(static_cast<size_t>(filled), static_cast<char>(kFilledCell)));
    screen::WriteStringAt(
        memory, static_cast<uint8_t>(31 + filled), row, 8,
        std::string(static_cast<size_t>(32 - filled), static_cast<char>(kEmptyCell)));
  }
}

void Program::DrawSoundState() {
  pc::Memory& memory = machine_.Mem();
  screen::WriteStringAt(memory, 75, kPanelStateRow, 8, "...");
  if (SoundOn) {
    screen::WriteStringAt(memory, 76, kPanelStateRow, 15, "On");
  } else {
    screen::WriteStringAt(memory, 75, kPanelStateRow, 15, "Off");
  }
}

void Program::StopMusic() {
  if (SoundAvailable && SoundOn) sound_.StopModule();
  SoundOn = false;
}

void Program::ReleaseSystem() {
  if (soundDecided_) StopMusic();
  if (moduleBlockHeld_) {
    machine_.ConventionalHeap().Free(moduleBlock_, kModuleBlockBytes);
    moduleBlockHeld_ = false;
  }
  machine_.DosServices().SetBreakChecking(true);
  console_.CheckBreak = true;
}

}  // namespace app
