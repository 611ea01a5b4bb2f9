#pragma once
// What the terminal session needs of the system to pass time: the monotonic clock and a wait on
// file descriptors. The system's by default; tests give one on virtual time, so that what the
// session sends can be checked against the frame timing exactly.

#include <poll.h>

#include <optional>

#include "pc/clock.h"

namespace host::terminal {

class WaitPort {
 public:
  virtual ~WaitPort() = default;
  // Monotonic time in nanoseconds.
  virtual pc::Nanos Now() = 0;
  // As ppoll: waits until one of `fds` is ready or `timeout` has passed (nullopt: no limit);
  // returns the number of ready descriptors, 0 on timeout, or -1 with errno set.
  virtual int Poll(pollfd* fds, nfds_t count, std::optional<pc::Nanos> timeout) = 0;
};

// CLOCK_MONOTONIC and ppoll.
class SystemWaitPort : public WaitPort {
 public:
  pc::Nanos Now() override;
  int Poll(pollfd* fds, nfds_t count, std::optional<pc::Nanos> timeout) override;
};

}  // namespace host::terminal
