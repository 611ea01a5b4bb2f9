#pragma once
// Where the 720x400 frame goes in a window of a given size: 4:3 (as a VGA monitor showed the
// 400-line mode) or square pixels, and integer or smooth scaling.

namespace host::window {

struct WindowLayout {
  int x = 0, y = 0, width = 0, height = 0;  // destination in window pixels, centred
  // Integer scaling draws the frame into a texture prescaled by whole factors (nearest pixel) and
  // takes that to the destination with bilinear filtering: with 4:3 the scan lines stay whole and
  // only the sub-pixel remainder across each dot is blended.
  int prescaleX = 1, prescaleY = 1;
  bool linear = false;  // the last step filters (otherwise nearest pixel, exact)
  bool operator==(const WindowLayout&) const = default;
};

WindowLayout ComputeLayout(int windowWidth, int windowHeight, int frameWidth, int frameHeight,
                           bool aspect43, bool smooth);

// A window size that shows the frame at a whole scale that fits in `maxWidth` x `maxHeight`
// (at least scale 1).
void DefaultWindowSize(int frameWidth, int frameHeight, bool aspect43, int maxWidth, int maxHeight,
                       int& width, int& height);

}  // namespace host::window
