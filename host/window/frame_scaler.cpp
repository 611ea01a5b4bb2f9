/*
 * Finds what changed between two frames and resamples that part into the window's pixels.
 * Configure works out, for each window column and row, which frame pixels it takes and how they
 * mix; Affected and Scale then only read those tables, so Configure must come first and again
 * whenever the layout or frame size changes. Affected turns a changed frame area into window
 * pixels, and Scale fills them, across each row first and then between rows.
 */
#include "host/window/frame_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host::window {

namespace {

// a + (b - a) * weight / 256 in each 8-bit channel, two channels at a time; no branches, so
// that the loops over a row stay straight.
inline uint32_t Blend(uint32_t a, uint32_t b, uint32_t weight) {
  // `weight` runs from 0 to 256, so the two factors add up to 256 and a channel's sum is at most
  // 255 * 256, which fits its 16 bits without spilling into its neighbour. For 100 and 200 at
  // weight 64: (100 * 192 + 200 * 64) >> 8 = 125.
  const uint32_t keep = 256 - weight;
  const uint32_t redBlue = ((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight) >> 8;
  // Not shifted back: these channels were moved down 8 bits first, so the products already stand
  // in their final place.
  const uint32_t alphaGreen = (a >> 8 & 0x00FF00FFu) * keep + (b >> 8 & 0x00FF00FFu) * weight;
  return (redBlue & 0x00FF00FFu) | (alphaGreen & 0xFF00FF00u);
}

}  // namespace

Area ChangedArea(const picture::Image& before, const picture::Image& after) {
  if (before.width != after.width || before.height != after.height ||
      before.pixels.size() != after.pixels.size()) {
    return {0, 0, after.width, after.height};
  }
  const int width = after.width;
  auto row = [width](const picture::Image& image, int y) {
    return image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
  };
  auto same = [&](int y) {
    return std::memcmp(row(before, y), row(after, y),
                       sizeof(uint32_t) * static_cast<size_t>(width)) == 0;
  };
  int top = 0, bottom = after.height;
  while (top < bottom && same(top)) ++top;
  // Past this point row `top` is known to differ, which is what stops the search upwards from the
  // bottom.
  if (top == bottom) return {};
  while (same(bottom - 1)) --bottom;
  // The bounds start inside out and only widen. Each row is compared from its edges just as far as
  // the bounds found so far, since a difference between them cannot enlarge the rectangle.
  int left = width, right = 0;
  for (int y = top; y < bottom; ++y) {
    const uint32_t* b = row(before, y);
    const uint32_t* a = row(after, y);
    int x = 0;
    while (x < left && a[x] == b[x]) ++x;
    left = std::min(left, x);
    int end = width;
    while (end > right && a[end - 1] == b[end - 1]) --end;
    right = std::max(right, end);
  }
  if (right <= left) return {};
  return {left, top, right - left, bottom - top};
}

std::vector<FrameScaler::Tap> FrameScaler::Taps(int source, int prescale, int destination,
                                                bool linear) {
  std::vector<Tap> taps(static_cast<size_t>(std::max(0, destination)));
  const int enlarged = source * prescale;
  const double step = static_cast<double>(enlarged) / destination;
  for (int d = 0; d < destination; ++d) {
    Tap& tap = taps[static_cast<size_t>(d)];
    if (!linear) {
      const int p = std::clamp(static_cast<int>(std::floor((d + 0.5) * step)), 0, enlarged - 1);
      tap.first = tap.second = p / prescale;
      continue;
    }
    // Two frame pixels at prescale 2 over five window pixels: step is 0.8 and u is 0, 0.7, 1.5,
    // 2.3 and 3 after clamping. Only the middle one straddles the two frame pixels, with weight
    // 128; the others take one pixel whole.
    const double u = std::clamp((d + 0.5) * step - 0.5, 0.0, static_cast<double>(enlarged - 1));
    const int p = static_cast<int>(std::floor(u));
    const int next = std::min(p + 1, enlarged - 1);
    tap.first = p / prescale;
    tap.second = next / prescale;
    tap.weight = static_cast<uint32_t>(std::lround((u - p) * 256));
    // Rounding can reach 256, which means the second pixel alone. This and the next two steps give
    // every unblended tap the same form, weight 0 and equal indices, so that weight == 0 and Tap's
    // comparison can be relied on.
    if (tap.weight == 256) {
      tap.first = tap.second;
      tap.weight = 0;
    }
    if (tap.first == tap.second) tap.weight = 0;
    if (tap.weight == 0) tap.second = tap.first;
  }
  return taps;
}

void FrameScaler::Configure(const WindowLayout& layout, int frameWidth, int frameHeight) {
  columns_ = Taps(frameWidth, layout.prescaleX, layout.width, layout.linear);
  rows_ = Taps(frameHeight, layout.prescaleY, layout.height, layout.linear);
  blendsAcross_ =
      std::any_of(columns_.begin(), columns_.end(), [](const Tap& t) { return t.weight != 0; });
  // Rows kept so far were scaled with the old columns.
  for (auto& kept : across_) kept.row = -1;
}

void FrameScaler::Span(const std::vector<Tap>& taps, int from, int to, int& first, int& end) {
  const auto takes = [from, to](const Tap& t) {
    return (t.first >= from && t.first < to) || (t.second >= from && t.second < to);
  };
  // The taps are in order along the axis: those that take from a range are consecutive.
  const auto begin = std::find_if(taps.begin(), taps.end(), takes);
  const auto last = std::find_if(taps.rbegin(), taps.rend(), takes);
  first = static_cast<int>(begin - taps.begin());
  // The distance from the reverse iterator to rend is one past the last match's index. With no
  // match `first` is the size and `end` is 0, so `end` is raised to give an empty span.
  end = static_cast<int>(taps.rend() - last);
  if (end < first) end = first;
}

Area FrameScaler::Affected(const Area& changed) const {
  if (changed.Empty()) return {};
  int left = 0, right = 0, top = 0, bottom = 0;
  Span(columns_, changed.x, changed.x + changed.width, left, right);
  Span(rows_, changed.y, changed.y + changed.height, top, bottom);
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

const uint32_t* FrameScaler::Across(const picture::Image& frame, int row, int x0, int x1) {
  for (const auto& kept : across_) {
    if (kept.row == row && kept.x0 == x0 && kept.x1 == x1) return kept.pixels.data();
  }
  auto& kept = across_[acrossNext_];
  // Scale asks for a pair of adjacent rows and works downwards. After rows 4 and 5 come 5 and 6:
  // row 5 is found, and row 6 replaces row 4, so the pointer to row 5 stays good while the two are
  // blended.
  acrossNext_ ^= 1;
  kept.row = row;
  kept.x0 = x0;
  kept.x1 = x1;
  kept.pixels.resize(static_cast<size_t>(x1 - x0));
  AcrossInto(frame, row, x0, x1, kept.pixels.data());
  return kept.pixels.data();
}

void FrameScaler::AcrossInto(const picture::Image& frame, int row, int x0, int x1,
                             uint32_t* to) const {
  const uint32_t* source =
      frame.pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(frame.width);
  const Tap* taps = columns_.data();
  if (!blendsAcross_) {  // nearest pixel: a plain gather
    for (int x = x0; x < x1; ++x) to[x - x0] = source[taps[x].first];
    return;
  }
  for (int x = x0; x < x1; ++x) {
    const Tap& tap = taps[x];
    to[x - x0] = Blend(source[tap.first], source[tap.second], tap.weight);
  }
}

void FrameScaler::Scale(const picture::Image& frame, const Area& area, uint32_t* out, int pitch) {
  // Clips the area to the configured size, so the tables are not read past their ends.
  const int x0 = std::max(0, area.x), y0 = std::max(0, area.y);
  const int x1 = std::min<int>(static_cast<int>(columns_.size()), area.x + area.width);
  const int y1 = std::min<int>(static_cast<int>(rows_.size()), area.y + area.height);
  if (x1 <= x0 || y1 <= y0) return;
  // The frame may have changed since the last call: nothing kept from it counts.
  for (auto& kept : across_) kept.row = -1;
  const size_t width = static_cast<size_t>(x1 - x0);
  for (int y = y0; y < y1; ++y) {
    uint32_t* line = out + static_cast<ptrdiff_t>(y) * pitch + x0;
    const Tap& row = rows_[static_cast<size_t>(y)];
    // Window rows that take from the same frame rows alike are copies: with whole scan lines
    // each frame row is computed once.
    if (y > y0 && row == rows_[static_cast<size_t>(y) - 1]) {
      // Not done for the area's first row, because the line above it was not written by this call.
      std::memcpy(line, line - pitch, sizeof(uint32_t) * width);
      continue;
    }
    if (row.weight == 0) {  // whole scan lines: the row scaled across straight into the window
      AcrossInto(frame, row.first, x0, x1, line);
      continue;
    }
    const uint32_t* upper = Across(frame, row.first, x0, x1);
    const uint32_t* lower = Across(frame, row.second, x0, x1);
    for (size_t x = 0; x < width; ++x) line[x] = Blend(upper[x], lower[x], row.weight);
  }
}

}  // namespace host::window
