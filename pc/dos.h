#pragma once
// The DOS services the program uses: text files in the current directory, free disk space, break
// checking, version, interrupt vectors. Files live on one volume (the "current drive"): a host
// directory, or memory where the machine has no file system.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pc/registers.h"
#include "pc/volume.h"

namespace pc {

// DOS and run-time library error numbers reported for file operations.
namespace dos_error {
constexpr uint16_t kNone = 0;
constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kPathNotFound = 3;
constexpr uint16_t kTooManyOpenFiles = 4;
constexpr uint16_t kAccessDenied = 5;
constexpr uint16_t kInvalidHandle = 6;
constexpr uint16_t kFileExists = 80;
constexpr uint16_t kDiskWriteError = 101;  // a write that did not write every byte (disk full)
constexpr uint16_t kWriteProtected = 150;
}  // namespace dos_error

// Human-readable name of a DOS error number ("Disk write error").
std::string_view DosErrorName(uint16_t error);

enum class DosOperation { Create, Write, Close, Rename, Delete };

struct DosHooks {
  // Fault injection for tests: called before every file operation with its name (for Write and
  // Close the name the handle was created with); a non-zero result fails the operation with
  // that error number without touching the host.
  std::function<uint16_t(DosOperation, std::string_view name)> fault{};
  // Called after a rename has succeeded, with the target name: a finished file is in place.
  std::function<void(std::string_view name)> renamed{};
};

class Dos {
 public:
  // The files in a host directory.
  explicit Dos(std::filesystem::path directory = std::filesystem::current_path(),
               DosHooks hooks = {});
  explicit Dos(std::shared_ptr<Volume> volume, DosHooks hooks = {});

  // Files. Names are plain file names in the current directory: one with a path separator, a
  // drive or "..", or an empty one, is refused with kPathNotFound. Every call returns a DOS error
  // number, 0 on success; after a failure, HostReason() says what the host reported.
  // Create truncates an existing file and Rename replaces an existing target, but only a regular
  // file that may be written: a read-only one (no write permission bit), a link (wherever it
  // leads), a directory, a FIFO or a device is kAccessDenied and left as it was.
  uint16_t Create(std::string_view name, int& handle);
  // Creates a file that must not exist yet (INT 21h function 5Bh): kFileExists when something of
  // that name is there, which is left untouched.
  uint16_t CreateNew(std::string_view name, int& handle);
  uint16_t Write(int handle, std::span<const uint8_t> bytes);
  uint16_t Close(int handle);
  uint16_t Rename(std::string_view from, std::string_view to);
  // Renames only while nothing has the target name (DOS's own rename, INT 21h 56h): kFileExists
  // otherwise, with both names left as they were. The check and the rename are one step.
  uint16_t RenameNew(std::string_view from, std::string_view to);
  uint16_t Delete(std::string_view name);
  // Whether anything has the name, links included (one that leads nowhere as well).
  bool Exists(std::string_view name) const { return Look(name) != NameKind::Free; }
  // What has the name, without following links; Free for a name that is not plain.
  NameKind Look(std::string_view name) const;
  const std::string& HostReason() const { return hostReason_; }

  // Free bytes on the current drive; negative when the drive cannot be read. DOS reports at most
  // 65535 clusters of 32 KiB, so the figure is capped at 2 GiB - 32 KiB as DOS would report it.
  int64_t DiskFree() const;
  std::optional<int64_t> diskFreeOverride;  // tests: report this instead of the real figure

  bool BreakChecking() const { return breakChecking_; }
  void SetBreakChecking(bool on) { breakChecking_ = on; }

  // INT 21h functions other than file I/O: 2Bh set date, 30h version, 33h break flag, 35h get
  // vector (reads the vector table through `vectors`), 36h free space; others leave registers
  // as they are. Answers as plain DOS 6.22 does.
  void Interrupt(Registers& r, const std::function<uint32_t(uint8_t)>& vectors);

 private:
  struct OpenFile {
    int file = -1;  // the volume's number
    std::string name;
  };
  uint16_t Fail(int err, std::string_view what, std::string_view name);
  // kAccessDenied with the reason when something other than a writable regular file has the
  // name; kNone when the name may be created or replaced.
  uint16_t RefuseUnreplaceable(std::string_view what, std::string_view name);
  uint16_t Open(std::string_view name, int& handle, bool exclusive);
  uint16_t Move(std::string_view from, std::string_view to, bool replace);
  uint16_t MoveFile(std::string_view from, std::string_view to, bool replace);  // Move, unobserved
  // The fault hook's answer for this operation, 0 when none is set or it lets it through.
  uint16_t Injected(DosOperation operation, std::string_view name);
  // Whether `name` is a plain file name of the current directory.
  static bool Plain(std::string_view name);

  std::shared_ptr<Volume> volume_;
  DosHooks hooks_;
  std::map<int, OpenFile> files_;
  int nextHandle_ = 5;  // 0-4 are the standard devices
  std::string hostReason_;
  bool breakChecking_ = true;
};

// Maps a host errno to the DOS error number a DOS program would have seen.
uint16_t DosErrorFromErrno(int err);

}  // namespace pc
