/*
 * Settles the session choices for a board's caller from the stored node number and the names
 * already taken in the directory.
 */
#include "app/door_session.h"

#include "app/application_file.h"

namespace app {

void DoorSession::TidyUp(pc::Dos& dos) const { RemoveNodeTemporaryFiles(dos, door_.Node); }

std::string DoorSession::ExpectedName(const pc::Dos& dos, const std::string& fileName) const {
  // With no free name to be had, the requested one is returned unchanged.
  return FreeFileName(dos, fileName).value_or(fileName);
}

std::optional<std::string> DoorSession::ReceivedAs(std::string_view fileName) const {
  return std::string(fileName);
}

std::string_view DoorSession::ClosingPrompt() const {
  return " Hit ESC For Main Menu, Any Other Key To Exit To BBS ";
}

}  // namespace app
