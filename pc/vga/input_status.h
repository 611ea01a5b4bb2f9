#pragma once
// VGA input status register 1 (3DAh colour, 3BAh monochrome) and the frame timing behind it.
// Reference: IBM VGA Technical Reference, "Input Status Register One": bit 0 display disabled
// (horizontal or vertical blanking), bit 3 vertical retrace.

#include <cstdint>

#include "pc/clock.h"

namespace pc::vga {

// 80x25 text timing: 28.322 MHz dot clock, 900 dots per line (720 shown), 449 lines per frame
// (400 shown), vertical retrace on lines 412-413: 70.086 frames per second.
struct FrameTiming {
  static constexpr Nanos kLine = 31'778;  // ns per scan line (31.47 kHz)
  static constexpr Nanos kLinesPerFrame = 449;
  static constexpr Nanos kFrame = kLine * kLinesPerFrame;  // 14'268'322 ns
  static constexpr Nanos kVisibleLines = 400;
  static constexpr Nanos kRetraceStartLine = 412;
  static constexpr Nanos kRetraceEndLine = 414;
  static constexpr Nanos kHorizontalVisible = kLine * 720 / 900;

  static uint64_t FrameNumber(Nanos t) { return t / kFrame; }
  static bool InVerticalRetrace(Nanos t);
  static bool DisplayDisabled(Nanos t);
  // The first moment after t at which the vertical retrace bit changes.
  static Nanos NextVerticalEdge(Nanos t);
  // Number of vertical retrace edges in [0, t].
  static uint64_t VerticalEdgesUpTo(Nanos t);
};

// The status register as a program polls it. A poll that would see the same retrace bit as the
// previous two with no edge in between waits for the next edge: a busy-wait on 3DAh becomes one
// sleep per edge instead of a spinning core, and the program sees the same sequence of values.
// One repeat is let through because a loop that waits for the state the previous loop just saw
// (wait for a retrace, then at once wait for it again) finds it still there on real hardware.
class InputStatus {
 public:
  explicit InputStatus(Clock& clock) : clock_(clock) {}
  uint8_t Read();
  // Without waiting, for front ends and tests.
  static uint8_t ValueAt(Nanos t);
  uint64_t ReadCount() const { return reads_; }

 private:
  Clock& clock_;
  bool havePrevious_ = false;
  bool previousRetrace_ = false;
  uint64_t previousEdges_ = 0;
  bool repeated_ = false;  // the previous read already repeated the one before it
  uint64_t reads_ = 0;
};

}  // namespace pc::vga
