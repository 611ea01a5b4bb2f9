/*
 * Implements the session's clock and descriptor wait with clock_gettime and ppoll, converting
 * between nanosecond counts and timespec.
 */
#include "host/terminal/wait_port.h"

#include <time.h>

namespace host::terminal {

pc::Nanos SystemWaitPort::Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<pc::Nanos>(ts.tv_sec) * 1'000'000'000ull + static_cast<pc::Nanos>(ts.tv_nsec);
}

int SystemWaitPort::Poll(pollfd* fds, nfds_t count, std::optional<pc::Nanos> timeout) {
  timespec ts{};
  if (timeout) {
    // A timeout of 2,500,000,000 ns becomes 2 s and 500,000,000 ns.
    ts.tv_sec = static_cast<time_t>(*timeout / 1'000'000'000ull);
    ts.tv_nsec = static_cast<long>(*timeout % 1'000'000'000ull);
  }
  return ppoll(fds, count, timeout ? &ts : nullptr, nullptr);
}

}  // namespace host::terminal
