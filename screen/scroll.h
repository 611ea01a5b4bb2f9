#pragma once
// Hardware smooth scrolling: a position in pixels and scan lines through text memory becomes the
// CRT controller's start address and preset row scan and the attribute controller's horizontal
// pel panning, written in step with the vertical retrace.

#include <cstdint>

#include "pc/machine.h"

namespace screen {

// What one ScrollTo programs, worked out from the BIOS data area (video mode, character height,
// VGA flags).
struct ScrollRegisters {
  uint16_t startAddress = 0;  // in character cells (CRTC 0Ch/0Dh)
  uint8_t presetRowScan = 0;  // scan lines of the top row scrolled off (CRTC 08h)
  uint8_t pan = 0;            // attribute register 13h; with 9-dot characters 8 means none
  bool operator==(const ScrollRegisters&) const = default;
};

class SmoothScrolling {
 public:
  static constexpr uint16_t kTextRowBytes = 160;

  explicit SmoothScrolling(pc::Machine& machine) : machine_(machine) {}

  // Bytes per text row for the arithmetic (80 columns of two bytes).
  uint16_t RowBytes = kTextRowBytes;

  // The registers for display position (x, y): x pixels from the left edge of text memory, y scan
  // lines from its top; (0, 0) shows rows 1-25. With 16-line characters, (0, 112) is text row 7,
  // row scan 0, start address 560 (rows 8-32 shown). 9-dot characters pan in the order 8, 0,
  // ..., 7.
  ScrollRegisters RegistersFor(int16_t x, int16_t y) const;

  // Moves the display start to (x, y): the start address just after a vertical retrace ends, the
  // preset row scan and the panning once the next one begins, so the picture changes as a whole.
  void ScrollTo(int16_t x, int16_t y);
  // Steps from (x0, y0) towards (x1, y1), one pixel or scan line per axis and step, one ScrollTo
  // (about one frame) each; the start position is not set again, and (x0, y0) = (x1, y1) does
  // nothing.
  void SmoothScroll(int16_t x0, int16_t y0, int16_t x1, int16_t y1);

 private:
  void WaitForRetrace(uint16_t statusPort, bool inRetrace);

  pc::Machine& machine_;
};

}  // namespace screen
