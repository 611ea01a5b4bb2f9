#pragma once
// The page's own scaler: the frame into the canvas's device pixels by nearest pixel, so the
// browser never smooths it. With the window's layout at 4:3 the height is a whole multiple of
// the frame's (whole scan lines) and only the columns repeat unevenly. Only the part of the frame
// that changed is scaled again.

#include <cstdint>
#include <vector>

namespace host::web {

struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Empty() const { return width <= 0 || height <= 0; }
  bool operator==(const PixelRect&) const = default;
};

class PageScaler {
 public:
  // The canvas's size in device pixels; a frame of `frameWidth` x `frameHeight` is scaled to it.
  void SetSizes(int frameWidth, int frameHeight, int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Scales the frame's `changed` area (pixels as 32-bit words, `frameWidth` a row) into the
  // canvas; returns the canvas's area that changed. Each canvas pixel shows the frame pixel under
  // its centre.
  PixelRect Scale(const uint32_t* frame, PixelRect changed);
  const std::vector<uint32_t>& Pixels() const { return pixels_; }

 private:
  int frameWidth_ = 0, frameHeight_ = 0, width_ = 0, height_ = 0;
  std::vector<int> sourceColumn_, sourceRow_;  // the frame pixel under each canvas column / row
  std::vector<uint32_t> pixels_;
};

}  // namespace host::web
