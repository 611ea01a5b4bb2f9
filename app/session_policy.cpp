#include "app/session_policy.h"

#include <functional>

#include "app/door_session.h"

namespace app {

namespace {

// At the PC: the program as it always ran, unless its host sends the written file on to the
// board itself (the web page with a submit address): then the closing box says the board has it.
class PcSession : public SessionPolicy {
 public:
  explicit PcSession(std::function<std::optional<std::string>(std::string_view)> handOver)
      : handOver_(std::move(handOver)) {}

  void TidyUp(pc::Dos&) const override {}
  bool ShowsConsoleLines() const override { return true; }
  bool MayPlaySound() const override { return true; }
  std::string OfferedHandle() const override { return {}; }
  std::optional<unsigned> SharedDirectoryNode() const override { return std::nullopt; }
  std::string ExpectedName(const pc::Dos&, const std::string& fileName) const override {
    return fileName;
  }
  std::optional<std::string> ReceivedAs(std::string_view fileName) const override {
    if (!handOver_) return std::nullopt;
    return handOver_(fileName);
  }
  std::string_view ClosingPrompt() const override {
    return " Hit ESC For Main Menu, Any Other Key To Exit To DOS ";
  }

 private:
  std::function<std::optional<std::string>(std::string_view)> handOver_;
};

}  // namespace

std::unique_ptr<SessionPolicy> MakeSessionPolicy(const Settings& settings) {
  if (settings.Door) return std::make_unique<DoorSession>(*settings.Door);
  return std::make_unique<PcSession>(settings.HandOver);
}

}  // namespace app
