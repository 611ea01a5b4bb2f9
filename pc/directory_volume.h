#pragma once
// A volume in one host directory, through the C library: the native programs' drive.

#include <cstdio>
#include <filesystem>
#include <map>

#include "pc/volume.h"

namespace pc {

class DirectoryVolume final : public Volume {
 public:
  // With `durable`, a file is on the disk before Close returns (fsync) and a new name before
  // Rename and Link return (fsync of the directory): what a service answering "saved" needs. A
  // failed fsync of the directory is reported although the new name stands: a file is kept
  // twice rather than answered as saved when it might not be.
  explicit DirectoryVolume(std::filesystem::path directory, bool durable = false)
      : directory_(std::move(directory)), durable_(durable) {}
  ~DirectoryVolume() override;
  DirectoryVolume(const DirectoryVolume&) = delete;
  DirectoryVolume& operator=(const DirectoryVolume&) = delete;

  int Create(std::string_view name, bool exclusive, int& file) override;
  int Write(int file, std::span<const uint8_t> bytes) override;
  int Close(int file) override;
  int Rename(std::string_view from, std::string_view to) override;
  int Link(std::string_view from, std::string_view to) override;
  int Delete(std::string_view name) override;
  NameKind Look(std::string_view name) const override;
  int64_t FreeBytes() const override;

 private:
  std::filesystem::path Path(std::string_view name) const;
  // The directory's entries on the disk; errno on failure. Only when durable.
  int SyncDirectory() const;

  std::filesystem::path directory_;
  bool durable_;
  // Holds open files only; Close removes the entry.
  std::map<int, std::FILE*> files_;
  int nextFile_ = 0;
};

}  // namespace pc
