#include "app/session_policy.h"

#include "app/door_session.h"

namespace app {

namespace {

// At the PC: the program as it always ran.
class PcSession : public SessionPolicy {
 public:
  void TidyUp(pc::Dos&) const override {}
  bool ShowsConsoleLines() const override { return true; }
  bool MayPlaySound() const override { return true; }
  std::string OfferedHandle() const override { return {}; }
  std::optional<unsigned> SharedDirectoryNode() const override { return std::nullopt; }
  std::string ExpectedName(const pc::Dos&, const std::string& fileName) const override {
    return fileName;
  }
  std::optional<std::string> ReceivedAs(std::string_view) const override { return std::nullopt; }
  std::string_view ClosingPrompt() const override {
    return " Hit ESC For Main Menu, Any Other Key To Exit To DOS ";
  }
};

}  // namespace

std::unique_ptr<SessionPolicy> MakeSessionPolicy(const Settings& settings) {
  if (settings.Door) return std::make_unique<DoorSession>(*settings.Door);
  return std::make_unique<PcSession>();
}

}  // namespace app
