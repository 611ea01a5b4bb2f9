#pragma once
// The drop file a BBS writes for a door: who the caller is, how to reach them and how much time
// they have left. Two forms are read: DOOR32.SYS (11 lines) and DOOR.SYS (the 52-line form).
// Both are outside input: every number is checked, and text fields are kept as raw bytes for the
// caller to sanitise.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace host::door {

enum class DropFileFormat { Door32Sys, DoorSys };

// DOOR32.SYS line 1. DOOR.SYS has no socket: COM0: is local, any other port serial.
enum class CommType { Local = 0, Serial = 1, Telnet = 2 };

struct DropFile {
  DropFileFormat format = DropFileFormat::Door32Sys;
  CommType commType = CommType::Local;
  int commHandle = -1;  // DOOR32.SYS line 2: the socket (telnet) or port handle; -1 for DOOR.SYS
  int64_t baud = 0;
  std::string bbsId;  // DOOR32.SYS line 4: the BBS software's name
  int64_t userRecord = 0;
  std::string realName;  // raw bytes as written by the board
  std::string alias;     // raw; empty when the board has none for the caller
  int64_t securityLevel = 0;
  int64_t minutesLeft = 0;
  // 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 Max Graphics (DOOR.SYS: GR is ANSI, NG and 7E ASCII).
  int emulation = 1;
  int64_t node = 1;
};

struct DropFileResult {
  std::optional<DropFile> file;
  // When there is no file: "<name>:<line>: <what is wrong>", or "<name>: <what is wrong>" for
  // the file as a whole.
  std::string error;
};

// Drop files are a few hundred bytes; anything this large is not one.
inline constexpr size_t kMaxDropFileBytes = 64 * 1024;

// Parses `text`. The form comes from the file name (DOOR32.SYS or DOOR.SYS, any case, any
// directory) or, for any other name, from the first line: a comm type 0-2 for DOOR32.SYS, a COM
// port ("COM0:") for DOOR.SYS. `name` also starts every error message.
DropFileResult ParseDropFile(std::string_view name, std::string_view text);

// Reads and parses the file at `path`; a missing or unreadable file is an error naming it.
DropFileResult ReadDropFile(const std::filesystem::path& path);

}  // namespace host::door
