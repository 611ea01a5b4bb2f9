#pragma once
// The closing box once the file is saved: where to upload it (the board's name, number and guest
// password from the settings) or, in door mode and when the host handed the file over to the
// board, that the board has it and under which name; then Esc for the main menu or any other key
// to leave.

#include <string_view>

#include "app/resources.h"
#include "app/services.h"
#include "app/settings.h"

namespace app {

class ClosingBox {
 public:
  ClosingBox(Services& services, const Settings& settings);

  // True when Esc takes the applicant back to the main menu (the box slid out); false for any
  // other key, when the program is to end. `fileName` is the name the file was written as.
  bool ShowClosingBox(std::string_view fileName);

 private:
  void DrawClosingBoxSettings();
  // The board has the file already (door mode, or handed over by the host); the box names it
  // instead of asking for an upload.
  void DrawClosingBoxReceived(std::string_view fileName);

  Services& m_;
  const Settings& settings_;
};

}  // namespace app
