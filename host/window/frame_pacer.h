#pragma once
// Decides when the window looks at the machine's picture and when it presents a frame, the way a
// VGA forms each displayed frame: the start address (and with it which cells are shown) is
// latched when the vertical retrace begins, while preset row scan and pel panning are taken as
// they stand when the display period begins. A program that scrolls smoothly relies on exactly
// that: it writes the start address just after a retrace has ended and row scan and panning just
// after the next one has begun. A single look at any one moment would pair a new start address
// with an old row scan, and the screen would jump by a text row.
//
// The host looks only where the machine's state is settled: while the program is waiting (at the
// start or end of a wait, or woken inside one). A look is wanted only when the program ran since
// the last one or a visible blink or cursor phase is due, so an idle program costs no wake-ups;
// and a frame is presented at most once per display frame, only when it looks different.

#include <cstdint>
#include <optional>

#include "pc/clock.h"
#include "pc/picture.h"

namespace host::window {

class FramePacer {
 public:
  enum class Look { None, AtRetrace, AtDisplayStart };

  // The program ran since the host last had control: its picture may have changed.
  void ProgramRan() { ++programRuns_; }

  // What to snapshot at machine time `now`, the machine being idle there. Call repeatedly and
  // feed each snapshot back until it says None.
  Look Due(pc::Nanos now) const;
  // The snapshot taken for a Look::AtRetrace: it fixes the cells of the next displayed frame.
  void TookRetrace(pc::Nanos now, const pc::Picture& picture);
  // The snapshot taken for a Look::AtDisplayStart. Returns the frame to present: the cells of the
  // retrace snapshot with this one's row scan, panning and blink phases, when it differs from what
  // the window shows.
  std::optional<pc::Picture> TookDisplayStart(const pc::Picture& picture);
  // The next moment something is due, or pc::kForever when nothing can change on screen before
  // the program runs again.
  pc::Nanos NextLook(pc::Nanos now) const;

  // Machine time at which frame `frame`'s vertical retrace begins, and its display period.
  static pc::Nanos RetraceStart(uint64_t frame);
  static pc::Nanos DisplayStart(uint64_t frame);

 private:
  // Frame of the latest retrace start at or before `now`; nullopt before the first one.
  static std::optional<uint64_t> LatestRetrace(pc::Nanos now);
  bool Wanted(uint64_t displayedFrame) const;

  uint64_t programRuns_ = 1;  // a first frame is always wanted
  uint64_t programRunsAtRetrace_ = 0;
  std::optional<uint64_t> retraceFrame_;        // frame whose retrace snapshot was taken last
  std::optional<pc::Picture> retraceSnapshot_;  // taken, its display start not yet reached
  std::optional<pc::Picture> shown_;
  std::optional<uint64_t> phaseFrame_;  // first frame whose blink or cursor phase may differ
};

}  // namespace host::window
