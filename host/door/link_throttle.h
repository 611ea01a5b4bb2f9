#pragma once
// How fast the caller's link takes the screen, as a pure state machine on the session's time: it
// is told what the program hands the link and how much of it the caller has not taken yet, and
// says whether the link has room for another frame, and when the caller is to be taken as gone.
//
// A frame is formed only once the caller has nearly taken the ones before: the link's own queue
// (the relay's buffer and the system's send queue) and, where the drop file gives the line's
// speed, what that line has not yet carried at that speed. A frame with no room is never formed;
// the next one is drawn against what the caller last received, so a motion on a slow line comes
// as fewer, larger steps and never as a backlog. A caller who takes nothing for the stall limit,
// or whose unsent output passes a bound, has lost the carrier.

#include <cstdint>

#include "host/door/session_limits.h"

namespace host::door {

struct ThrottleOptions {
  // The line's speed in bytes a second (bits per second / 10: 8 data bits, start and stop bit);
  // 0: as fast as the link takes it.
  uint64_t bytesPerSecond = 0;
  // Room for a frame: at most this many bytes still unsent in the link's queue (as the system
  // counts them, which for a local socket includes its buffers' overhead) ...
  uint64_t frameRoom = 2048;
  // ... and at most this long left for the line to carry at its speed (at least 64 bytes' worth).
  // Small, so that what the caller sees trails the program by little more than one frame.
  SessionTime lineRoom = std::chrono::milliseconds(50);
  // No byte taken by the caller for this long while some wait for them: the carrier is lost.
  SessionTime stallLimit = std::chrono::seconds(30);
  // Unsent output beyond this is a carrier lost too.
  uint64_t maxUnsent = 256 * 1024;
};

class LinkThrottle {
 public:
  explicit LinkThrottle(const ThrottleOptions& options) : options_(options) {}

  // `bytes` of program output (or telnet replies) entered the link at `now`.
  void Queued(SessionTime now, uint64_t bytes);
  // The caller has not yet taken `bytes` of what was queued (the relay's buffer plus the system's
  // send queue), as seen at `now`.
  void Unsent(SessionTime now, uint64_t bytes);

  // Whether a new frame may be formed at `now`.
  bool Room(SessionTime now) const;
  // Whether the caller is to be taken as gone at `now`: output waits and none was taken for the
  // stall limit, or more than the bound waits.
  bool Lost(SessionTime now) const;
  // When Lost next becomes true if nothing more is taken; SessionTime::max() when nothing waits.
  SessionTime StallDeadline() const;

  // What the line has not carried yet at its speed (0 without a speed).
  uint64_t LineBacklog(SessionTime now) const;
  // The line's backlog that still leaves room for a frame.
  uint64_t LineRoomBytes() const;
  uint64_t UnsentBytes() const { return unsent_; }

 private:
  ThrottleOptions options_;
  uint64_t unsent_ = 0;      // as last seen, plus what was queued since
  SessionTime lastTaken_{};  // when the caller last took a byte (or nothing waited)
  uint64_t line_ = 0;        // the line's backlog at lineTime_
  SessionTime lineTime_{};
};

}  // namespace host::door
