#pragma once
// Offers the page the files the program finishes on its drive: the application file is renamed
// into place when it is complete, and once the program waits again its bytes go to the page.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "pc/dos.h"

namespace host::web {

// A file's bytes, read whole; none when it cannot be opened or read. With <cstdio>: the page
// carries no iostreams.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

class WebFiles {
 public:
  // Reads the finished files from `dos`'s directory.
  explicit WebFiles(const pc::Dos& dos) : dos_(dos) {}

  // The machine's DOS renamed a file into place (its DosHooks::renamed).
  void Renamed(std::string_view name) { renamed_ = std::string(name); }
  // With the program idle: hands the file renamed into place since the last call to the page.
  void Offer();

 private:
  const pc::Dos& dos_;
  std::optional<std::string> renamed_;  // target name of the latest rename
};

}  // namespace host::web
