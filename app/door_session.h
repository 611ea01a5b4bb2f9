#pragma once
// The door's session: one caller of a board applying from their own terminal, the file saved
// straight into the sysop's directory, which callers on other nodes may be saving into at the
// same moment. No console lines and no sound at start-up, the caller's alias offered as the
// Handle, a file of the same name kept, and the closing box saying the board has the file.

#include "app/door_mode.h"
#include "app/session_policy.h"

namespace app {

class DoorSession : public SessionPolicy {
 public:
  explicit DoorSession(DoorSettings door) : door_(std::move(door)) {}

  // Removes the temporary files this node left when an earlier session was killed.
  void TidyUp(pc::Dos& dos) const override;
  bool ShowsConsoleLines() const override { return false; }
  bool MayPlaySound() const override { return false; }  // the caller hears nothing
  std::string OfferedHandle() const override { return door_.Alias; }
  std::optional<unsigned> SharedDirectoryNode() const override { return door_.Node; }
  // The first free name (another caller's file of the name is kept).
  std::string ExpectedName(const pc::Dos& dos, const std::string& fileName) const override;
  // The board has the file already: no upload needed.
  std::optional<std::string> ReceivedAs(std::string_view fileName) const override;
  // The caller goes back to the board, not to DOS.
  std::string_view ClosingPrompt() const override;

 private:
  DoorSettings door_;
};

}  // namespace app
