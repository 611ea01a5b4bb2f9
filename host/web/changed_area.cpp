/*
 * Compares two pictures cell by cell and grows one bounding rectangle, in frame pixels, around
 * what differs; an empty rectangle means nothing changed, unlike nullopt.
 */
#include "host/web/changed_area.h"

#include <algorithm>

namespace host::web {

namespace {

void Include(PixelRect& area, const PixelRect& cell) {
  // An empty area is replaced, not joined: its zero origin would stretch the result to the top
  // left corner.
  if (area.Empty()) {
    area = cell;
    return;
  }
  // Both far edges are taken before x and y move, as they depend on the old origin.
  const int right = std::max(area.x + area.width, cell.x + cell.width);
  const int bottom = std::max(area.y + area.height, cell.y + cell.height);
  area.x = std::min(area.x, cell.x);
  area.y = std::min(area.y, cell.y);
  area.width = right - area.x;
  area.height = bottom - area.y;
}

}  // namespace

std::optional<PixelRect> ChangedArea(const pc::Picture& now, const pc::Picture& before) {
  if (now.charWidth != before.charWidth || now.charHeight != before.charHeight ||
      now.rowScan != before.rowScan || now.panPixels != before.panPixels ||
      now.displayOn != before.displayOn || now.lineGraphics != before.lineGraphics ||
      now.videoMode != before.videoMode) {
    return std::nullopt;
  }
  // Nothing is clipped here: with panPixels 3, column 0 starts at x = -3.
  const auto cellArea = [&now](int column, int row) {
    return PixelRect{column * now.charWidth - now.panPixels, row * now.charHeight - now.rowScan,
                     now.charWidth, now.charHeight};
  };
  PixelRect area;
  const bool blinkTurned = now.blinkVisible != before.blinkVisible;
  for (int row = 0; row < pc::Picture::kStoredRows; ++row) {
    for (int column = 0; column < pc::Picture::kStoredColumns; ++column) {
      const pc::PictureCell& cell = now.At(column, row);
      if (cell != before.At(column, row) || (blinkTurned && cell.blinks)) {
        Include(area, cellArea(column, row));
      }
    }
  }
  if (now.cursor != before.cursor) {
    // The old cell is included even if unchanged, so that the cursor drawn there is erased.
    if (before.cursor.visible) Include(area, cellArea(before.cursor.column, before.cursor.row));
    if (now.cursor.visible) Include(area, cellArea(now.cursor.column, now.cursor.row));
  }
  return area;
}

}  // namespace host::web
