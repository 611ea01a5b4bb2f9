/*
 * Derives the retrace and blanking bits purely from the time within the frame, and paces polling
 * programs by them. Read compares each poll with the one before and, on a second repeat in a row,
 * sleeps until the next retrace edge.
 */
#include "pc/vga/input_status.h"

namespace pc::vga {

bool FrameTiming::InVerticalRetrace(Nanos t) {
  const Nanos line = (t % kFrame) / kLine;
  return line >= kRetraceStartLine && line < kRetraceEndLine;
}

bool FrameTiming::DisplayDisabled(Nanos t) {
  const Nanos inFrame = t % kFrame;
  if (inFrame / kLine >= kVisibleLines) return true;
  // The last fifth of each line is horizontal blanking, from 25422 ns on.
  return inFrame % kLine >= kHorizontalVisible;
}

Nanos FrameTiming::NextVerticalEdge(Nanos t) {
  const Nanos frameStart = t - t % kFrame;
  const Nanos start = frameStart + kRetraceStartLine * kLine;
  const Nanos end = frameStart + kRetraceEndLine * kLine;
  // The comparisons are strict, so a time exactly on an edge yields the following one and a wait
  // always moves forward.
  if (t < start) return start;
  if (t < end) return end;
  return frameStart + kFrame + kRetraceStartLine * kLine;
}

// Each frame has two edges, at 13092536 and 13156092 ns into it. An edge exactly at t is counted.
uint64_t FrameTiming::VerticalEdgesUpTo(Nanos t) {
  const uint64_t frames = t / kFrame;
  const Nanos inFrame = t % kFrame;
  uint64_t edges = frames * 2;
  if (inFrame >= kRetraceStartLine * kLine) ++edges;
  if (inFrame >= kRetraceEndLine * kLine) ++edges;
  return edges;
}

uint8_t InputStatus::ValueAt(Nanos t) {
  uint8_t v = 0;
  if (FrameTiming::DisplayDisabled(t)) v |= 0x01;
  if (FrameTiming::InVerticalRetrace(t)) v |= 0x08;
  return v;
}

uint8_t InputStatus::Read() {
  ++reads_;
  Nanos now = clock_.Now();
  bool retrace = FrameTiming::InVerticalRetrace(now);
  uint64_t edges = FrameTiming::VerticalEdgesUpTo(now);
  // The edge count tells a long pause from a quick repeat: the same bit one frame later comes with
  // two more edges.
  const bool same = havePrevious_ && retrace == previousRetrace_ && edges == previousEdges_;
  if (same && !repeated_) {
    repeated_ = true;
  } else if (same) {
    repeated_ = false;
    const Nanos edge = FrameTiming::NextVerticalEdge(now);
    clock_.WaitUntil(edge, false);
    // The poll sees the state just after the edge it waited for, also when a real clock woke a
    // little late: a 64 us retrace must not be slept through.
    now = edge;
    retrace = FrameTiming::InVerticalRetrace(now);
    edges = FrameTiming::VerticalEdgesUpTo(now);
  } else {
    repeated_ = false;
  }
  // After a wait this stores the state at the edge, so the next poll is compared with that and may
  // again repeat once freely.
  havePrevious_ = true;
  previousRetrace_ = retrace;
  previousEdges_ = edges;
  return ValueAt(now);
}

}  // namespace pc::vga
