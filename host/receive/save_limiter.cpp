#include "host/receive/save_limiter.h"

#include <algorithm>

namespace host::receive {

std::optional<std::chrono::seconds> SaveLimiter::Wait(const std::string& address, Time now) const {
  if (saves_ == 0) return std::nullopt;
  const auto it = saves_by_address_.find(address);
  if (it == saves_by_address_.end()) return std::nullopt;
  const std::deque<Time>& times = it->second;
  // The saves still in the window ending at `now`; the oldest of them leaves it first.
  const auto inWindow =
      std::find_if(times.begin(), times.end(), [&](Time t) { return now - t < Time(window_); });
  if (static_cast<size_t>(times.end() - inWindow) < saves_) return std::nullopt;
  // The save that must leave before another fits: the saves_-th newest.
  const Time leaves = *(times.end() - saves_) + Time(window_);
  const auto wait = std::chrono::ceil<std::chrono::seconds>(leaves - now);
  return std::max(wait, std::chrono::seconds(1));
}

void SaveLimiter::Saved(const std::string& address, Time now) {
  if (saves_ == 0) return;
  std::deque<Time>& times = saves_by_address_[address];
  times.push_back(now);
  while (times.size() > saves_) times.pop_front();  // only the newest `saves_` ever matter
  if (saves_by_address_.size() >= forgetAt_) Forget(now);
}

void SaveLimiter::Forget(Time now) {
  std::erase_if(saves_by_address_,
                [&](const auto& entry) { return now - entry.second.back() >= Time(window_); });
  forgetAt_ = std::max<size_t>(64, 2 * saves_by_address_.size());
}

}  // namespace host::receive
