#pragma once
// Whole-program runs on the headless host: a script of keys, a fresh directory as the current
// drive, a recording sound kit, and what the run left behind (dumps, console transcript, files,
// program state).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/resources.h"
#include "app/settings.h"
#include "app/sound_port.h"
#include "host/headless/headless_host.h"
#include "host/headless/script.h"
#include "pc/machine.h"
#include "tests/support/temp_directory.h"

namespace app_test {

namespace fs = std::filesystem;

// Records every call; DetectSoundCard answers `detectResult`, GetLevels the values in turn.
class RecordingSound : public app::SoundPort {
 public:
  uint16_t detectResult = 0;
  std::vector<uint16_t> levels = {0x40FF};  // GetLevels answers, the last one repeated
  std::vector<std::string> calls;

  uint16_t DetectSoundCard() override;
  uint16_t PlayModule(uint16_t moduleSegment, uint16_t sampleRate) override;
  void StopModule() override;
  uint16_t GetLevels() override;
  void SetLevels(uint8_t volumeFactor, uint8_t amplification) override;

 private:
  size_t nextLevel_ = 0;
};

// A script: text and key names as the headless host reads them, plus raw BIOS keys for keys no
// name gives (an extended key with any scan code).
class Script {
 public:
  Script() = default;
  Script(std::string_view text) { Add(text); }  // NOLINT: scripts read best as plain text
  Script& Add(std::string_view text);
  Script& Raw(uint8_t ascii, uint8_t scan);
  const std::vector<host::headless::ScriptItem>& Items() const { return items_; }

 private:
  std::vector<host::headless::ScriptItem> items_;
};

// One dump as 25 rows of cells: characters as CP437 bytes and attributes (when dumped with attr).
struct Screen {
  std::array<std::array<uint8_t, 80>, 25> chars{};
  std::array<std::array<uint8_t, 80>, 25> attrs{};
  uint64_t ms = 0;  // virtual time of the dump
  // Row `row` (1-based) as CP437 bytes, columns first..last (1-based, inclusive).
  std::string Text(int row, int first = 1, int last = 80) const;
  uint8_t Attr(int column, int row) const { return attrs[Index(row)][Index(column)]; }
  // A 1-based column or row as the index of its cell.
  static size_t Index(int oneBased) { return static_cast<size_t>(oneBased - 1); }
};
Screen ParseDump(const std::string& dump);

// UTF-8 of CP437 text, for readable failure messages and expectations written in UTF-8.
std::string Cp437(std::string_view utf8);

struct Outcome {
  int exitCode = -1;
  std::string report;
  std::vector<Screen> screens;  // one per <Dump>, plus the final screen
  Screen final;
  std::string console;  // every console write, as written
  bool scriptExhausted = false;
};

struct Harness {
  app::Settings settings;
  RecordingSound sound;
  app::Resources resources = app::EmbeddedResources();
  fs::path directory;  // the current drive; a fresh temporary directory unless set
  // The machine is made with these (service answers, fault injection); the harness adds its own
  // console observer for Outcome::console.
  pc::MachineHooks hooks;
  // Runs on the machine before the program is built (disk space).
  std::function<void(pc::Machine&)> setup;
  // Runs after the program returned, with the machine and the program as they were left.
  std::function<void(pc::Machine&, app::Program&)> inspect;

  Harness();
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  Outcome Run(const Script& script);
  // A file of the current drive as bytes; nullopt when it does not exist.
  std::optional<std::string> File(const std::string& name) const;
  // The names in the directory, sorted; a directory's name ends in '/'.
  std::vector<std::string> Files() const;

 private:
  test_support::TempDirectory ownDirectory_{"app"};
};

// The bytes of a golden file in tests/app/golden/.
std::string Golden(const std::string& name);

// Sound-card environment answers for the machine's service hook (`hooks.service`), otherwise
// plain DOS: Windows (AL = 3 for INT 2Fh AX = 1600h), OS/2 (DOS version 20), or the DOS 5 task
// switcher.
bool PretendWindows(uint8_t number, pc::Registers& r);
bool PretendMultitasker(uint8_t number, pc::Registers& r);
bool PretendTaskSwitcher(uint8_t number, pc::Registers& r);

}  // namespace app_test
