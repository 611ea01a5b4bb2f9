#pragma once
// Offers the page the files the program finishes on its drive: the application file is renamed
// into place when it is complete, and once the program waits again its bytes go to the page.

#include <optional>
#include <string>

#include "pc/dos.h"

namespace host::web {

class WebFiles {
 public:
  // Watches the renames on `dos` (through its operation hook, which lets every operation pass).
  explicit WebFiles(pc::Dos& dos);
  ~WebFiles();
  WebFiles(const WebFiles&) = delete;
  WebFiles& operator=(const WebFiles&) = delete;

  // With the program idle: hands a file renamed into place since the last call to the page.
  void Offer();

 private:
  pc::Dos& dos_;
  std::optional<std::string> renamed_;  // target name of the latest rename
};

}  // namespace host::web
