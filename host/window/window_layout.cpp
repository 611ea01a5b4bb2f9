/*
 * Computes where the frame goes in the window and how large a new window should be, from sizes
 * alone and with no state. ComputeLayout prefers whole scale factors and falls back to a filtered
 * Fit when smoothing is asked for or the window is too small for scale 1.
 */
#include "host/window/window_layout.h"

#include <algorithm>
#include <cmath>

namespace host::window {

namespace {

// The largest rectangle of `aspect` (width / height) inside the window, centred.
WindowLayout Fit(int windowWidth, int windowHeight, double aspect) {
  WindowLayout l;
  // The side that runs out first sets the size. For 4:3 in 1000x600, the height allows 800 across,
  // so the result is 800x600 at x = 100.
  if (windowWidth >= windowHeight * aspect) {
    l.height = windowHeight;
    l.width = static_cast<int>(std::lround(windowHeight * aspect));
  } else {
    l.width = windowWidth;
    l.height = static_cast<int>(std::lround(windowWidth / aspect));
  }
  l.width = std::max(1, std::min(l.width, windowWidth));
  l.height = std::max(1, std::min(l.height, windowHeight));
  l.x = (windowWidth - l.width) / 2;
  l.y = (windowHeight - l.height) / 2;
  return l;
}

}  // namespace

WindowLayout ComputeLayout(int windowWidth, int windowHeight, int frameWidth, int frameHeight,
                           bool aspect43, bool smooth) {
  // A window size of 0 is raised to 1; the frame's sizes are divisors and must not be 0.
  windowWidth = std::max(1, windowWidth);
  windowHeight = std::max(1, windowHeight);
  const double aspect = aspect43 ? 4.0 / 3.0 : static_cast<double>(frameWidth) / frameHeight;
  if (smooth) {
    WindowLayout l = Fit(windowWidth, windowHeight, aspect);
    l.linear = true;
    return l;
  }
  if (!aspect43) {
    // A 720x400 frame in 1500x900 gets n = 2, so 1440x800 at (30, 50).
    const int n = std::min(windowWidth / frameWidth, windowHeight / frameHeight);
    if (n < 1) {
      WindowLayout l = Fit(windowWidth, windowHeight, aspect);
      l.linear = true;
      return l;
    }
    WindowLayout l;
    l.width = frameWidth * n;
    l.height = frameHeight * n;
    l.x = (windowWidth - l.width) / 2;
    l.y = (windowHeight - l.height) / 2;
    return l;
  }
  // 4:3 with whole scan lines: the height is a multiple of the frame's.
  const int n = std::min(windowHeight / frameHeight,
                         static_cast<int>(windowWidth * 3.0 / (4.0 * frameHeight)));
  if (n < 1) {
    WindowLayout l = Fit(windowWidth, windowHeight, aspect);
    l.linear = true;
    return l;
  }
  WindowLayout l;
  l.height = frameHeight * n;
  l.width = std::min(windowWidth, static_cast<int>(std::lround(l.height * 4.0 / 3.0)));
  l.x = (windowWidth - l.width) / 2;
  l.y = (windowHeight - l.height) / 2;
  l.prescaleY = n;
  l.prescaleX = std::max(1, l.width / frameWidth);
  // A 720x400 frame in 1280x1000 gets n = 2, height 800 and width 1067. As 1067 / 720 gives
  // prescaleX = 1 and 1067 is not 720, the width needs filtering.
  l.linear = l.width != frameWidth * l.prescaleX;
  return l;
}

void DefaultWindowSize(int frameWidth, int frameHeight, bool aspect43, int maxWidth, int maxHeight,
                       int& width, int& height) {
  auto size = [&](int n, int& w, int& h) {
    h = frameHeight * n;
    w = aspect43 ? static_cast<int>(std::lround(h * 4.0 / 3.0)) : frameWidth * n;
  };
  int n = 1;
  int w = 0, h = 0;
  // Scale 1 is not checked against the limits, and 8 is the largest tried. In 1920x1080 at 4:3,
  // 720x400 stops at 2 (1067x800), as 3 would be 1200 high.
  for (int candidate = 2; candidate <= 8; ++candidate) {
    size(candidate, w, h);
    if (w > maxWidth || h > maxHeight) break;
    n = candidate;
  }
  // After a break w and h hold the size that did not fit, so the size is worked out again for n.
  size(n, width, height);
}

}  // namespace host::window
