/*
 * Turns text memory and the VGA's register state into one self-contained picture. Geometry and
 * display flags come first, since the later steps use them; then the 16 text colours are resolved
 * once, each stored cell is decoded, and the cursor is placed relative to the start address.
 * Nothing in the VGA or in memory is changed.
 */
#include "pc/picture.h"

#include <algorithm>

#include "pc/memory.h"
#include "pc/vga/vga.h"

namespace pc {

Picture BuildPicture(const Memory& memory, const vga::Vga& vga, uint8_t videoMode, uint64_t frame) {
  Picture p;
  const auto& crtc = vga.CrtController();
  const auto& ac = vga.Attributes();
  const auto& dac = vga.DacUnit();
  const Linear base = videoMode == 7 ? kMonoText : kColourText;

  p.videoMode = videoMode;
  p.frame = frame;
  p.charHeight = crtc.CharacterHeight();
  p.charWidth = vga.SequencerUnit().CharacterWidth();
  p.lineGraphics = ac.LineGraphics();
  p.displayOn = ac.DisplayOn();
  p.startAddress = crtc.StartAddress();
  // The register can hold 0 to 31, so it is held to the last line of a shorter character: 20 with
  // 16-line characters becomes 15.
  p.rowScan = std::min<int>(crtc.PresetRowScan(), p.charHeight - 1);
  const int pel = ac.PelPanning();
  if (p.charWidth == 9) {
    p.panPixels = pel >= 8 ? 0 : pel + 1;  // 9-dot order: 8 = no shift, 0..7 = 1..8 pixels
    if (p.panPixels >= 9) p.panPixels = 0;
  } else {
    p.panPixels = pel & 7;
  }
  // Characters blink with a 32-frame period, the cursor with a 16-frame one.
  p.blinkVisible = (frame / 16) % 2 == 0;
  p.cursor.phaseOn = (frame / 8) % 2 == 0;

  const bool blink = ac.BlinkEnabled();
  std::array<Rgb, 16> colours{};
  for (uint8_t c = 0; c < 16; ++c) {
    const vga::DacEntry& e = dac.Entry(ac.DacIndex(c));
    colours[c] = {vga::Expand6To8(e.red), vga::Expand6To8(e.green), vga::Expand6To8(e.blue)};
  }

  // An offset register of 28h (40) gives 80 cells per row. The minimum of 1 also keeps the
  // cursor's division by the stride defined when the register is 0.
  const int stride = std::max(1, crtc.Register(vga::Crtc::kOffset) * 2);  // cells per row
  for (int r = 0; r < Picture::kStoredRows; ++r) {
    for (int c = 0; c < Picture::kStoredColumns; ++c) {
      const uint32_t cell = p.startAddress + static_cast<uint32_t>(r * stride + c);
      // Each cell takes two bytes, character then attribute; addresses past the end of the text
      // window wrap to its start.
      const Linear at = base + (cell * 2) % kTextWindow;
      PictureCell& out = p.At(c, r);
      out.character = memory.Read8(at);
      out.attribute = memory.Read8(at + 1);
      const uint8_t fg = out.attribute & 0x0F;
      // Attribute 9Fh gives background 1 and a blinking cell with blink enabled, but background 9
      // and a steady cell without it.
      const uint8_t bg = blink ? (out.attribute >> 4) & 0x07 : out.attribute >> 4;
      out.blinks = blink && (out.attribute & 0x80);
      // With the display off, both colours keep their default of black, while character and
      // attribute are still filled in.
      if (p.displayOn) {
        out.foreground = colours[fg];
        out.background = colours[bg];
      }
    }
  }

  // The subtraction is signed so that a cursor before the start address comes out negative and is
  // hidden. With stride 80, a distance of 165 is row 2, column 5.
  const int relative = static_cast<int>(crtc.CursorLocation()) - static_cast<int>(p.startAddress);
  p.cursor.startLine = crtc.CursorStartLine();
  // Only the end line is clamped; a start line beyond the character height hides the cursor
  // instead.
  p.cursor.endLine = std::min<int>(crtc.CursorEndLine(), p.charHeight - 1);
  if (relative >= 0) {
    p.cursor.row = relative / stride;
    p.cursor.column = relative % stride;
  }
  p.cursor.visible = relative >= 0 && !crtc.CursorDisabled() &&
                     p.cursor.startLine <= p.cursor.endLine && p.cursor.startLine < p.charHeight &&
                     p.cursor.row < Picture::kStoredRows &&
                     p.cursor.column < Picture::kStoredColumns && p.displayOn;
  return p;
}

}  // namespace pc
