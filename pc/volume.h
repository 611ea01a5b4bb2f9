#pragma once
// The drive behind the DOS layer's files: a host directory or the page's memory. Names reach a
// volume already checked by pc::Dos (plain names, no separators). Every call returns a host errno
// value, 0 on success, which Dos turns into a DOS error number and its reason text.

#include <cstdint>
#include <span>
#include <string_view>

namespace pc {

// What a name of the volume stands for, seen without following links: a link is a link,
// whether it leads to a file, nowhere or round in a loop.
enum class NameKind {
  Free,          // nothing has the name
  File,          // a regular file that may be written
  ReadOnlyFile,  // a regular file without a write permission bit: DOS's read-only attribute
  Link,          // a symbolic link
  Directory,
  Other,  // a FIFO, a socket or a device
};

class Volume {
 public:
  virtual ~Volume() = default;

  // Opens `name` for writing from its start, truncating what is there; with `exclusive`, EEXIST
  // when something of that name exists, which is left untouched. Never follows a link of that
  // name, never waits for a FIFO's reader, and opens nothing but a regular file. `file` is the
  // volume's number for the open file.
  virtual int Create(std::string_view name, bool exclusive, int& file) = 0;
  // Writes every byte or fails (ENOSPC when the drive is full); nothing is held back.
  virtual int Write(int file, std::span<const uint8_t> bytes) = 0;
  // Ends the file; the number is invalid afterwards, whatever the result.
  virtual int Close(int file) = 0;
  // Gives `from` the name `to`, replacing a file already there.
  virtual int Rename(std::string_view from, std::string_view to) = 0;
  // Gives `from`'s file the second name `to` only while nothing has that name (EEXIST otherwise);
  // the check and the naming are one step.
  virtual int Link(std::string_view from, std::string_view to) = 0;
  virtual int Delete(std::string_view name) = 0;
  virtual NameKind Look(std::string_view name) const = 0;
  // Free bytes on the drive; negative when they cannot be read.
  virtual int64_t FreeBytes() const = 0;
};

}  // namespace pc
