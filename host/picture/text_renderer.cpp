/*
 * Turns a grid of character cells into 32-bit pixels, taking glyph shapes from a table of 9-bit
 * line patterns that the constructor builds once from the font. Render sizes the frame and draws
 * the whole stored grid; RenderCursorCell repeats that work for one cell of a frame already drawn.
 * Both go through DrawCells, which paints glyphs first and the cursor over them. The comparison
 * functions at the end let a caller choose between a full redraw, the one cell, or nothing.
 */
#include "host/picture/text_renderer.h"

#include <algorithm>
#include <cstring>

namespace host::picture {

namespace {

// Offset of pixel (x, y) in an image `width` pixels wide. x may lie left of the image (a cell cut
// by its left edge); the dots written from there are not.
ptrdiff_t Offset(int x, int y, int width) { return ptrdiff_t{y} * width + x; }

constexpr int kColumns = pc::Picture::kColumns;
constexpr int kRows = pc::Picture::kRows;
constexpr int kStoredColumns = pc::Picture::kStoredColumns;
constexpr int kStoredRows = pc::Picture::kStoredRows;
constexpr uint8_t kLineGraphicsFirst = 0xC0;
constexpr uint8_t kLineGraphicsLast = 0xDF;
constexpr uint32_t kBlack = 0xFF000000u;

// Four pixels at a time; the compiler maps this onto the machine's vector registers.
using Pixels4 = uint32_t __attribute__((vector_size(16)));

// For every 8-dot pattern, an all-ones word per set dot (leftmost dot first): a glyph line is
// then paper ^ ((ink ^ paper) & mask), with no branch per dot.
struct DotMasks {
  alignas(16) uint32_t masks[256][8];
  constexpr DotMasks() : masks{} {
    for (int pattern = 0; pattern < 256; ++pattern) {
      // Bit 7 is the leftmost dot, so pattern 0x81 sets masks[0x81][0] and masks[0x81][7] and
      // leaves the six between at zero.
      for (int dot = 0; dot < 8; ++dot) masks[pattern][dot] = (pattern >> (7 - dot)) & 1 ? ~0u : 0u;
    }
  }
};
constexpr DotMasks kDotMasks;

inline Pixels4 Splat(uint32_t v) { return Pixels4{v, v, v, v}; }

// memcpy lets the address be unaligned: 9-dot cells start at multiples of nine pixels, which a
// 16-byte aligned store could not write.
inline void Store4(uint32_t* to, Pixels4 v) { std::memcpy(to, &v, sizeof v); }

inline Pixels4 Load4(const uint32_t* from) {
  Pixels4 v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

}  // namespace

VgaTextRenderer::VgaTextRenderer(const VgaFont& font) {
  for (size_t c = 0; c < VgaFont::kGlyphs; ++c) {
    const bool lineGraphics = c >= kLineGraphicsFirst && c <= kLineGraphicsLast;
    for (size_t line = 0; line < VgaFont::kMaxHeight; ++line) {
      const uint8_t row = font.Row(static_cast<uint8_t>(c), static_cast<int>(line));
      // Shifting left makes room for the ninth dot in bit 0, which stays paper unless the
      // line-graphics rule copies the eighth dot there. Row 0xFF becomes 0x1FE, or 0x1FF for
      // characters 0xC0 to 0xDF in the second table.
      const uint16_t eight = static_cast<uint16_t>(row << 1);
      dots_[0][c][line] = eight;
      dots_[1][c][line] = static_cast<uint16_t>(eight | (lineGraphics ? row & 1 : 0));
    }
  }
}

int VgaTextRenderer::Width(const pc::Picture& picture) {
  return kColumns * (picture.charWidth == 8 ? 8 : 9);
}

int VgaTextRenderer::Height(const pc::Picture& picture) {
  return kRows * std::clamp(picture.charHeight, 1, VgaFont::kMaxHeight);
}

void VgaTextRenderer::Render(const pc::Picture& p, Image& out) const {
  const int cellWidth = p.charWidth == 8 ? 8 : 9;
  const int cellHeight = std::clamp(p.charHeight, 1, VgaFont::kMaxHeight);
  out.width = kColumns * cellWidth;
  out.height = kRows * cellHeight;
  out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
  if (!p.displayOn) {
    std::fill(out.pixels.begin(), out.pixels.end(), kBlack);
    return;
  }
  DrawCells(p, out, {0, 0, kStoredColumns, kStoredRows});
}

PixelArea VgaTextRenderer::RenderCursorCell(const pc::Picture& p, Image& out) const {
  const auto& cursor = p.cursor;
  // DrawCells uses out.width as its row stride and relies on the buffer matching the picture, so a
  // frame of another size must be turned away here.
  if (!p.displayOn || !cursor.visible || out.width != Width(p) || out.height != Height(p) ||
      cursor.row < 0 || cursor.row >= kStoredRows || cursor.column < 0 ||
      cursor.column >= kStoredColumns) {
    return {};
  }
  // The glyph is redrawn either way and the cursor goes on top only while phaseOn, so one call
  // serves both to show and to erase it.
  return DrawCells(p, out, {cursor.column, cursor.row, 1, 1});
}

PixelArea VgaTextRenderer::DrawCells(const pc::Picture& p, Image& out, PixelArea cells) const {
  const int cellWidth = p.charWidth == 8 ? 8 : 9;
  const int cellHeight = std::clamp(p.charHeight, 1, VgaFont::kMaxHeight);
  const int width = out.width;
  const int height = out.height;
  // Keeping the pan below one cell width leaves at least one dot of column 0 visible; rowScan is
  // held below the cell height for the same reason.
  const int pan = std::clamp(p.panPixels, 0, cellWidth - 1);
  const int rowScan = std::clamp(p.rowScan, 0, cellHeight - 1);
  // The ninth column exists only with 9-dot cells; with 8-dot cells it is never drawn.
  const auto& dots = dots_[p.lineGraphics ? 1 : 0];
  uint32_t* const pixels = out.pixels.data();

  const int endRow = cells.y + cells.height, endColumn = cells.x + cells.width;
  for (int row = cells.y; row < endRow; ++row) {
    const int top = row * cellHeight - rowScan;
    const int firstLine = std::max(0, -top);
    const int endLine = std::min(cellHeight, height - top);
    if (firstLine >= endLine) continue;
    for (int column = cells.x; column < endColumn; ++column) {
      const int left = column * cellWidth - pan;
      if (left >= width) break;
      const pc::PictureCell& cell = p.At(column, row);
      const uint32_t ink = PackRgb(cell.Ink(p.blinkVisible));
      const uint32_t paper = PackRgb(cell.background);
      const auto& glyph = dots[cell.character];
      // Fast path for a cell wholly inside the frame's width: two stores of four pixels cover dots
      // 0 to 7. Bit 0 holds the ninth dot, so pattern >> 1 gives the 8-bit mask index.
      if (left >= 0 && left + cellWidth <= width) {
        const Pixels4 paper4 = Splat(paper);
        const Pixels4 diff4 = Splat(ink ^ paper);
        uint32_t* to = pixels + Offset(left, top + firstLine, width);
        for (int line = firstLine; line < endLine; ++line, to += width) {
          const uint16_t pattern = glyph[static_cast<size_t>(line)];
          const uint32_t* mask = kDotMasks.masks[pattern >> 1];
          Store4(to, paper4 ^ (diff4 & Load4(mask)));
          Store4(to + 4, paper4 ^ (diff4 & Load4(mask + 4)));
          if (cellWidth == 9) to[8] = pattern & 1 ? ink : paper;
        }
      } else {
        // A cell cut by the left or right edge (pel panning): dot by dot.
        const int firstDot = std::max(0, -left);
        const int endDot = std::min(cellWidth, width - left);
        for (int line = firstLine; line < endLine; ++line) {
          uint32_t* to = pixels + Offset(left, top + line, width);
          const uint16_t pattern = glyph[static_cast<size_t>(line)];
          for (int dot = firstDot; dot < endDot; ++dot)
            to[dot] = (pattern >> (8 - dot)) & 1 ? ink : paper;
        }
      }
    }
  }

  // The cursor: its scan lines across the whole cell in the cell's foreground colour, which the
  // character blink does not hide.
  const auto& cursor = p.cursor;
  // `cells` lies within the stored cells, so a cursor among them is within them too.
  if (cursor.visible && cursor.phaseOn && cursor.column >= cells.x && cursor.column < endColumn &&
      cursor.row >= cells.y && cursor.row < endRow) {
    const uint32_t colour = PackRgb(p.At(cursor.column, cursor.row).foreground);
    const int top = cursor.row * cellHeight - rowScan;
    const int left = cursor.column * cellWidth - pan;
    const int firstLine = std::max({0, cursor.startLine, -top});
    const int endLine = std::min({cellHeight - 1, cursor.endLine, height - 1 - top}) + 1;
    const int firstDot = std::max(0, -left);
    const int endDot = std::min(cellWidth, width - left);
    for (int line = firstLine; line < endLine; ++line) {
      uint32_t* to = pixels + Offset(left, top + line, width);
      for (int dot = firstDot; dot < endDot; ++dot) to[dot] = colour;
    }
  }
  const int x = std::max(0, cells.x * cellWidth - pan);
  const int y = std::max(0, cells.y * cellHeight - rowScan);
  const int right = std::min(width, (cells.x + cells.width) * cellWidth - pan);
  const int bottom = std::min(height, (cells.y + cells.height) * cellHeight - rowScan);
  if (right <= x || bottom <= y) return {};
  return {x, y, right - x, bottom - y};
}

bool ShowsBlink(const pc::Picture& picture) {
  return std::any_of(picture.cells.begin(), picture.cells.end(),
                     [](const pc::PictureCell& c) { return c.blinks; });
}

namespace {

// Whether everything but the cursor looks the same.
bool SameCells(const pc::Picture& a, const pc::Picture& b) {
  if (a.displayOn != b.displayOn) return false;
  if (!a.displayOn) return true;
  if (a.rowScan != b.rowScan || a.panPixels != b.panPixels || a.charHeight != b.charHeight ||
      a.charWidth != b.charWidth || a.lineGraphics != b.lineGraphics || a.cells != b.cells) {
    return false;
  }
  // The cells are equal by now, so looking for blinking ones in `a` answers for both.
  return a.blinkVisible == b.blinkVisible || !ShowsBlink(a);
}

}  // namespace

bool OnlyCursorPhaseDiffers(const pc::Picture& a, const pc::Picture& b) {
  // phaseOn is not compared, so equal pictures pass as well; a display that is off fails, as there
  // is no cursor cell to redraw.
  if (!a.displayOn || !SameCells(a, b)) return false;
  return a.cursor.visible == b.cursor.visible && a.cursor.column == b.cursor.column &&
         a.cursor.row == b.cursor.row && a.cursor.startLine == b.cursor.startLine &&
         a.cursor.endLine == b.cursor.endLine;
}

bool SameView(const pc::Picture& a, const pc::Picture& b) {
  if (!SameCells(a, b)) return false;
  if (!a.displayOn) return true;
  const bool aCursor = a.cursor.visible && a.cursor.phaseOn;
  const bool bCursor = b.cursor.visible && b.cursor.phaseOn;
  // A hidden cursor and one in its off phase look alike, so place and shape matter only when both
  // are drawn.
  if (aCursor != bCursor) return false;
  if (!aCursor) return true;
  return a.cursor.column == b.cursor.column && a.cursor.row == b.cursor.row &&
         a.cursor.startLine == b.cursor.startLine && a.cursor.endLine == b.cursor.endLine;
}

}  // namespace host::picture
