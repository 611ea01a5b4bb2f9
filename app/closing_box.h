#pragma once
// The closing box once the file is saved: where to upload it (the board's name, number and guest
// password from the settings) or, when the session says the board has received it (a door, or a
// host that handed the file over to the board), that the board has it and under which name; then
// Esc for the main menu or any other key to leave.

#include <string_view>

#include "app/resources.h"
#include "app/services.h"
#include "app/session_policy.h"
#include "app/settings.h"

namespace app {

class ClosingBox {
 public:
  ClosingBox(Services& services, const Settings& settings, const SessionPolicy& session);

  // True when Esc takes the applicant back to the main menu (the box slid out); false for any
  // other key, when the program is to end. `fileName` is the name the file was written as.
  bool ShowClosingBox(std::string_view fileName);

 private:
  void DrawClosingBoxSettings();
  // The board has the file already; the box names it instead of asking for an upload.
  void DrawClosingBoxReceived(std::string_view fileName);

  Services& m_;
  const Settings& settings_;
  const SessionPolicy& session_;
};

}  // namespace app
