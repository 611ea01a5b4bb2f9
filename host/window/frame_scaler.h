#pragma once
// Scales the VGA frame into the window's pixels as a WindowLayout asks, on the CPU, for the whole
// picture or only the part of it that changed. A blinking cursor changes one character cell, so
// an idle window redraws and sends the display server a few dozen pixels per blink instead of
// the whole window (and needs no OpenGL, which without a GPU is a software rasteriser that costs
// a quarter of a core for the same picture).
//
// The sampling is the one a GPU's texture unit does: each window pixel's centre mapped into the
// source, nearest pixel or bilinear between the two nearest, edges clamped. With a prescale the
// source is the frame enlarged by whole factors first (nearest), so that 4:3 keeps whole scan
// lines and blends only the sub-pixel remainder across each dot.

#include <cstdint>
#include <vector>

#include "host/picture/text_renderer.h"
#include "host/window/window_layout.h"

namespace host::window {

using Area = picture::PixelArea;

// The smallest rectangle holding every pixel in which `before` and `after` differ; the whole of
// `after` when their sizes differ, empty when they are the same.
Area ChangedArea(const picture::Image& before, const picture::Image& after);

class FrameScaler {
 public:
  // The layout (only its size, prescale and filtering count: the result is relative to the
  // layout's corner) for a frame of `frameWidth` x `frameHeight`.
  void Configure(const WindowLayout& layout, int frameWidth, int frameHeight);

  // The part of the layout's rectangle whose pixels take something from the frame's `changed`
  // pixels, relative to the layout's corner.
  Area Affected(const Area& changed) const;

  // Writes the layout's pixels in `area` (relative to its corner) from `frame` (of the configured
  // size) to `out`, the layout's corner pixel of a 32-bit buffer of `pitch` pixels a row.
  void Scale(const picture::Image& frame, const Area& area, uint32_t* out, int pitch);

 private:
  // One window pixel along an axis: the two frame pixels it takes from, and the weight of the
  // second in 1/256 (0: the first alone).
  struct Tap {
    int first = 0, second = 0;
    uint32_t weight = 0;
    bool operator==(const Tap&) const = default;
  };
  static std::vector<Tap> Taps(int source, int prescale, int destination, bool linear);
  // The first and one past the last index of `taps` that take from [from, to).
  static void Span(const std::vector<Tap>& taps, int from, int to, int& first, int& end);

  // Frame row `row` scaled across, window columns [x0, x1), into one of the two rows kept (a
  // row is taken by two window rows' blends in turn, so each is scaled across once).
  const uint32_t* Across(const picture::Image& frame, int row, int x0, int x1);
  // The same into `to` (window column x0 first).
  void AcrossInto(const picture::Image& frame, int row, int x0, int x1, uint32_t* to) const;

  std::vector<Tap> columns_, rows_;
  bool blendsAcross_ = false;  // some column takes from two frame pixels
  struct Across {
    int row = -1, x0 = 0, x1 = 0;
    std::vector<uint32_t> pixels;
  } across_[2];
  int acrossNext_ = 0;  // which of across_ the next new row goes into
};

}  // namespace host::window
