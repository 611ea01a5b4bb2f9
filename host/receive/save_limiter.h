#pragma once
// The limit on saves per sender address: at most `saves` in any window of `window` (by default 10
// an hour). A machine on the time it is given: nothing here reads a clock.

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>

namespace host::receive {

class SaveLimiter {
 public:
  using Time = std::chrono::milliseconds;  // since any fixed start; never goes back

  // `saves` 0: no limit.
  SaveLimiter(unsigned saves, std::chrono::seconds window) : saves_(saves), window_(window) {}

  // How long `address` must wait before its next save at `now`, whole seconds rounded up (at
  // least 1); nullopt when it may save now.
  std::optional<std::chrono::seconds> Wait(const std::string& address, Time now) const;
  // A save of `address` at `now` counts against it for the window that follows.
  void Saved(const std::string& address, Time now);

  // Addresses with a save still in their window (the others are forgotten as time passes, so the
  // table stays as small as the senders of the last window).
  size_t Tracked() const { return saves_by_address_.size(); }

 private:
  void Forget(Time now);

  unsigned saves_;
  std::chrono::seconds window_;
  std::map<std::string, std::deque<Time>> saves_by_address_;
  size_t forgetAt_ = 64;  // table size at which expired addresses are next dropped
};

}  // namespace host::receive
