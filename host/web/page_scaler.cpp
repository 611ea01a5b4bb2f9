#include "host/web/page_scaler.h"

#include <algorithm>

namespace host::web {

namespace {

// The frame index under the centre of each of `to` canvas pixels, for `from` frame pixels.
std::vector<int> SourceMap(int from, int to) {
  std::vector<int> map(static_cast<size_t>(to));
  for (int i = 0; i < to; ++i) {
    map[i] = std::min(from - 1, static_cast<int>((2LL * i + 1) * from / (2LL * to)));
  }
  return map;
}

// The canvas range [first, last) whose frame index lies in [from, to): the map is monotonic.
void CanvasRange(const std::vector<int>& map, int from, int to, int& first, int& last) {
  first = static_cast<int>(std::lower_bound(map.begin(), map.end(), from) - map.begin());
  last = static_cast<int>(std::lower_bound(map.begin(), map.end(), to) - map.begin());
}

}  // namespace

void PageScaler::SetSizes(int frameWidth, int frameHeight, int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  if (frameWidth == frameWidth_ && frameHeight == frameHeight_ && width == width_ &&
      height == height_) {
    return;
  }
  frameWidth_ = frameWidth;
  frameHeight_ = frameHeight;
  width_ = width;
  height_ = height;
  sourceColumn_ = SourceMap(frameWidth, width);
  sourceRow_ = SourceMap(frameHeight, height);
  pixels_.assign(static_cast<size_t>(width) * height, 0xFF000000u);
}

PixelRect PageScaler::Scale(const uint32_t* frame, PixelRect changed) {
  changed.x = std::max(0, changed.x);
  changed.y = std::max(0, changed.y);
  changed.width = std::min(changed.width, frameWidth_ - changed.x);
  changed.height = std::min(changed.height, frameHeight_ - changed.y);
  if (changed.Empty() || width_ == 0) return {};
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  CanvasRange(sourceColumn_, changed.x, changed.x + changed.width, x0, x1);
  CanvasRange(sourceRow_, changed.y, changed.y + changed.height, y0, y1);
  for (int y = y0; y < y1; ++y) {
    // A canvas row repeats the one above when both show the same frame row (whole scan lines).
    uint32_t* out = &pixels_[static_cast<size_t>(y) * width_];
    if (y > y0 && sourceRow_[y] == sourceRow_[y - 1]) {
      std::copy(out - width_ + x0, out - width_ + x1, out + x0);
      continue;
    }
    const uint32_t* in = frame + static_cast<size_t>(sourceRow_[y]) * frameWidth_;
    for (int x = x0; x < x1; ++x) out[x] = in[sourceColumn_[x]];
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace host::web
