#pragma once
// Offers the page the files the program finishes on its drive: the application file is renamed
// into place when it is complete, and once the program waits again its bytes go to the page.

#include <optional>
#include <string>
#include <string_view>

#include "pc/memory_volume.h"

namespace host::web {

class WebFiles {
 public:
  // Reads the finished files from the machine's drive.
  explicit WebFiles(const pc::MemoryVolume& drive) : drive_(drive) {}

  // The machine's DOS renamed a file into place (its DosHooks::renamed).
  void Renamed(std::string_view name) { renamed_ = std::string(name); }
  // With the program idle: hands the file renamed into place since the last call to the page.
  void Offer();
  // Sends the written file to the site's submit_url, the program waiting for the answer (the
  // settings' HandOver): the name the board saved it as, or nullopt when it did not take it.
  std::optional<std::string> HandOver(std::string_view name);

 private:
  const pc::MemoryVolume& drive_;
  std::optional<std::string> renamed_;  // target name of the latest rename
};

}  // namespace host::web
