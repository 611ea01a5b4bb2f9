/*
 * Passes a frame on to the window only when it looks different from the last one passed on, and
 * reports which blinks it shows.
 */
#include "host/window/window_clock.h"

#include "host/picture/text_renderer.h"

namespace host::window {

pacing::FramePacer::Phases WindowFrames::Present(const pc::Picture& frame) {
  const pacing::FramePacer::Phases phases{.characterBlink = picture::ShowsBlink(frame),
                                          .cursorBlink = frame.cursor.visible};
  if (!shown_ || !picture::SameView(*shown_, frame)) {
    shown_ = frame;
    window_.Present(*shown_);
  }
  return phases;
}

}  // namespace host::window
