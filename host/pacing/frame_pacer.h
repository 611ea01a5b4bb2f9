#pragma once
// Decides when a front end looks at the machine's picture and when it presents a frame, the way a
// VGA forms each displayed frame: the start address (and with it which cells are shown) is
// latched when the vertical retrace begins, while preset row scan and pel panning are taken as
// they stand when the display period begins. A program that scrolls smoothly relies on exactly
// that: it writes the start address just after a retrace has ended and row scan and panning just
// after the next one has begun. A single look at any one moment would pair a new start address
// with an old row scan, and the screen would jump by a text row.
//
// The host looks only where the machine's state is settled: while the program is waiting (at the
// start or end of a wait, or woken inside one). A look is wanted only when the program ran (or the
// host needs a repaint) since the last one, or a blink phase that the shown frame depends on is
// due, so an idle program costs no wake-ups; and at most one frame is formed per display frame.
// Whether a formed frame looks different from the last one is the host's to judge: a window
// compares pixels, a terminal compares cells.

#include <cstdint>
#include <optional>

#include "pc/clock.h"
#include "pc/picture.h"

namespace host::pacing {

class FramePacer {
 public:
  enum class Look { None, AtRetrace, AtDisplayStart };

  // Which of the machine's blink phases the host's presented frame shows: the pacer wakes the
  // host when one of them flips, and only then.
  struct Phases {
    bool characterBlink = false;  // a visible cell blinks
    bool cursorBlink = false;     // the host draws the cursor's own blink phase
  };

  // The program ran since the host last had control: its picture may have changed.
  void ProgramRan() { ++changes_; }
  // The host needs a new frame although the program did not run (it was resized, or resumed
  // with its contents lost).
  void Repaint() { ++changes_; }

  // What to snapshot at machine time `now`, the machine being idle there. Call repeatedly and
  // feed each snapshot back until it says None.
  Look Due(pc::Nanos now) const;
  // The snapshot taken for a Look::AtRetrace: it fixes the cells of the next displayed frame.
  void TookRetrace(pc::Nanos now, const pc::Picture& picture);
  // The snapshot taken for a Look::AtDisplayStart. Returns the displayed frame: the cells of the
  // retrace snapshot with this one's row scan, panning and blink phases.
  pc::Picture TookDisplayStart(const pc::Picture& picture);
  // After each TookDisplayStart: what that frame shows of the blink phases. Until it is told, the
  // pacer assumes none (no phase wake-ups).
  void Showing(Phases phases);
  // Both looks in one: takes every snapshot due at `now` from `snapshot` (a pc::Picture()
  // callable) and hands each frame formed to `present` (a void(pc::Picture) callable), which
  // calls Showing for it.
  template <typename Snapshot, typename Present>
  void LookAt(pc::Nanos now, Snapshot&& snapshot, Present&& present) {
    for (Look due = Due(now); due != Look::None; due = Due(now)) {
      if (due == Look::AtRetrace) {
        TookRetrace(now, snapshot());
      } else {
        present(TookDisplayStart(snapshot()));
      }
    }
  }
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

  uint64_t changes_ = 1;  // a first frame is always wanted
  uint64_t changesAtRetrace_ = 0;
  std::optional<uint64_t> retraceFrame_;        // frame whose retrace snapshot was taken last
  std::optional<pc::Picture> retraceSnapshot_;  // taken, its display start not yet reached
  uint64_t formedFrame_ = 0;                    // frame number of the last frame formed
  std::optional<uint64_t> phaseFrame_;  // first frame whose blink or cursor phase may differ
};

}  // namespace host::pacing
