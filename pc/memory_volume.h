#pragma once
// A volume held in memory, for a machine without a host file system (the web page): files are
// byte strings by name, on a drive of a fixed size.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "pc/volume.h"

namespace pc {

class MemoryVolume final : public Volume {
 public:
  // `capacity`: the drive's size in bytes; writes beyond it fail as on a full disk.
  explicit MemoryVolume(int64_t capacity) : capacity_(capacity) {}

  int Create(std::string_view name, bool exclusive, int& file) override;
  int Write(int file, std::span<const uint8_t> bytes) override;
  int Close(int file) override;
  int Rename(std::string_view from, std::string_view to) override;
  int Link(std::string_view from, std::string_view to) override;
  int Delete(std::string_view name) override;
  NameKind Look(std::string_view name) const override;
  int64_t FreeBytes() const override { return capacity_ - used_; }

  // Makes the drive `bytes` larger than what its files take: what is left for writes from now
  // on. For tests of a drive that fills up.
  void LeaveFree(int64_t bytes) { capacity_ = used_ + bytes; }

  // A file's bytes; none when there is no such file.
  std::optional<std::string> Read(std::string_view name) const;

 private:
  int64_t capacity_;
  int64_t used_ = 0;
  std::map<std::string, std::string, std::less<>> files_;
  std::map<int, std::string> open_;  // volume file number -> name written to
  int nextFile_ = 0;
};

}  // namespace pc
