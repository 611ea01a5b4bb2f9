#pragma once
// What the fault and signal tests share: whole runs of the application in
// this process (on the headless host, with every DOS file call recorded and open to faults) and
// of the real binary, and a private mount namespace for real file-system faults.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.h"
#include "pc/dos.h"
#include "pc/picture.h"
#include "tests/support/temp_directory.h"

namespace hardening {

namespace fs = std::filesystem;

using test_support::Listing;
using test_support::ReadFile;
using test_support::TempDirectory;
using test_support::WriteFile;

// One DOS file call as the fault hook saw it.
struct DosCall {
  pc::DosOperation operation;
  std::string name;
};
const char* OperationName(pc::DosOperation operation);

// Settings that answer the start-up question with yes: the music plays.
app::Settings WithMusic();

// A whole run in this process on the headless host, with the program's own sound kit on an
// audio output that renders nothing but records whether the music runs.
struct InProcessRun {
  int exitCode = -1;
  std::string report;
  std::string unsavedApplication;  // the file's bytes handed back after a failed write
  std::vector<DosCall> calls;      // every DOS file call, in order, failed ones included
  pc::Picture final;               // what the screen showed when the program had returned
  bool musicStarted = false;       // the kit started the output at some point
  bool musicPlaying = false;       // ... and it was still running when the program had returned
};
// `fault` sees each call before it happens, with its index among all calls; a non-zero answer
// fails the call with that error number.
InProcessRun RunInProcess(const fs::path& directory, std::string_view script,
                          const std::function<uint16_t(const DosCall&, size_t index)>& fault = {},
                          const app::Settings& settings = WithMusic());

// Whether `picture` is the plain text screen a program leaves after a fatal error: 80x25 colour
// text, blank in light grey on black (the palette back to its defaults), the cursor visible.
// Empty when it is, else what differs.
std::string PlainTextScreenProblems(const pc::Picture& picture);

// The quorvelin binary run to its end with `arguments`, in `directory`.
struct BinaryRun {
  int exitCode = -1;  // 128 + n after signal n
  std::string out, err;
};
BinaryRun RunBinary(const std::vector<std::string>& arguments, const fs::path& directory);

// The environment every run of the real binary gets: no config from the user's own directories,
// a terminal type, SDL's silent audio driver.
std::vector<std::pair<std::string, std::string>> QuietEnvironment(const fs::path& configHome);

// Runs `body` in a child process in a private mount namespace, where it may mount and unmount
// without touching the rest of the system. nullopt when this machine does not allow that (not
// root, or namespaces switched off); otherwise the problems `body` reported, one per entry.
std::optional<std::vector<std::string>> InPrivateMountNamespace(
    const std::function<void(std::vector<std::string>& problems)>& body);

// Mounts a tmpfs with `options` (e.g. "size=16k") on `directory`; empty on success, else why not.
std::string MountTmpfs(const fs::path& directory, const std::string& options);
// Makes `directory` a read-only bind mount of itself; empty on success, else why not.
std::string MakeReadOnly(const fs::path& directory);
// Fills the file system holding `directory` with one file named `name`, until a write fails.
void FillFileSystem(const fs::path& directory, std::string_view name);

}  // namespace hardening
