#include "host/pacing/frame_pacer.h"

#include <algorithm>

#include "pc/vga/input_status.h"

namespace host::pacing {

namespace {

using Timing = pc::vga::FrameTiming;

// The machine's phases: characters blink 16 frames on, 16 off; the cursor 8 on, 8 off.
constexpr uint64_t kBlinkHalfPeriod = 16;
constexpr uint64_t kCursorHalfPeriod = 8;

std::optional<uint64_t> NextPhaseChange(uint64_t frame, FramePacer::Phases phases) {
  std::optional<uint64_t> next;
  if (phases.characterBlink) next = (frame / kBlinkHalfPeriod + 1) * kBlinkHalfPeriod;
  if (phases.cursorBlink) {
    const uint64_t cursor = (frame / kCursorHalfPeriod + 1) * kCursorHalfPeriod;
    next = next ? std::min(*next, cursor) : cursor;
  }
  return next;
}

uint64_t FirstRetraceAfter(pc::Nanos now) {
  const uint64_t frame = Timing::FrameNumber(now);
  return FramePacer::RetraceStart(frame) > now ? frame : frame + 1;
}

}  // namespace

pc::Nanos FramePacer::RetraceStart(uint64_t frame) {
  return frame * Timing::kFrame + Timing::kRetraceStartLine * Timing::kLine;
}

pc::Nanos FramePacer::DisplayStart(uint64_t frame) { return frame * Timing::kFrame; }

std::optional<uint64_t> FramePacer::LatestRetrace(pc::Nanos now) {
  const uint64_t frame = Timing::FrameNumber(now);
  if (now >= RetraceStart(frame)) return frame;
  if (frame == 0) return std::nullopt;
  return frame - 1;
}

bool FramePacer::Wanted(uint64_t displayedFrame) const {
  return changes_ != changesAtRetrace_ || (phaseFrame_ && displayedFrame >= *phaseFrame_);
}

FramePacer::Look FramePacer::Due(pc::Nanos now) const {
  if (retraceSnapshot_) {
    return now >= DisplayStart(*retraceFrame_ + 1) ? Look::AtDisplayStart : Look::None;
  }
  const auto retrace = LatestRetrace(now);
  if (!retrace || (retraceFrame_ && *retrace <= *retraceFrame_)) return Look::None;
  return Wanted(*retrace + 1) ? Look::AtRetrace : Look::None;
}

void FramePacer::TookRetrace(pc::Nanos now, const pc::Picture& picture) {
  retraceFrame_ = LatestRetrace(now).value_or(0);
  retraceSnapshot_ = picture;
  changesAtRetrace_ = changes_;
}

pc::Picture FramePacer::TookDisplayStart(const pc::Picture& picture) {
  // Without a retrace snapshot (a caller that did not ask) the picture stands for itself.
  pc::Picture frame = retraceSnapshot_ ? std::move(*retraceSnapshot_) : picture;
  retraceSnapshot_.reset();
  frame.rowScan = picture.rowScan;
  frame.panPixels = picture.panPixels;
  frame.blinkVisible = picture.blinkVisible;
  frame.cursor.phaseOn = picture.cursor.phaseOn;
  frame.frame = picture.frame;
  formedFrame_ = frame.frame;
  phaseFrame_.reset();
  return frame;
}

void FramePacer::Showing(Phases phases) { phaseFrame_ = NextPhaseChange(formedFrame_, phases); }

pc::Nanos FramePacer::NextLook(pc::Nanos now) const {
  if (Due(now) != Look::None) return now;
  if (retraceSnapshot_) return DisplayStart(*retraceFrame_ + 1);
  const uint64_t frame = FirstRetraceAfter(now);
  if (changes_ != changesAtRetrace_) return RetraceStart(frame);
  if (!phaseFrame_) return pc::kForever;
  // Only a phase is due. The program has not run since the last retrace snapshot, so the cells
  // are what they were then: both snapshots can wait for the display start of the frame that
  // shows the new phase, one wake-up instead of two.
  return DisplayStart(std::max(frame, *phaseFrame_ - 1) + 1);
}

}  // namespace host::pacing
