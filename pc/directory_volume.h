#pragma once
// A volume in one host directory, through the C library: the native programs' drive.

#include <cstdio>
#include <filesystem>
#include <map>

#include "pc/volume.h"

namespace pc {

class DirectoryVolume final : public Volume {
 public:
  explicit DirectoryVolume(std::filesystem::path directory) : directory_(std::move(directory)) {}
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

  std::filesystem::path directory_;
  std::map<int, std::FILE*> files_;
  int nextFile_ = 0;
};

}  // namespace pc
