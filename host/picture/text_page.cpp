/*
 * Draws any number of rows of text memory by feeding them to the text renderer in screenfuls of 25
 * and stacking the results in one tall image. Each character and attribute pair becomes a picture
 * cell with its colours already looked up, so no machine is needed. Scale enlarges a finished
 * image by whole factors.
 */
#include "host/picture/text_page.h"

#include <algorithm>
#include <stdexcept>

#include "pc/vga/text_colours.h"

namespace host::picture {

namespace {

constexpr int kColumns = pc::Picture::kColumns;
constexpr int kRowBytes = kColumns * 2;
constexpr int kCellHeight = 16;

}  // namespace

Image DrawTextPage(std::span<const uint8_t> text, int rows, const VgaTextRenderer& renderer,
                   const TextPageOptions& options) {
  // The sign is tested first, as a negative count would become huge in the cast. Text beyond
  // `rows` is ignored.
  if (rows < 0 || text.size() < static_cast<size_t>(rows) * kRowBytes) {
    throw std::runtime_error("text holds fewer rows than asked for");
  }
  Image page;
  page.width = kColumns * (options.nineDots ? 9 : 8);
  page.height = rows * kCellHeight;
  page.pixels.resize(static_cast<size_t>(page.width) * static_cast<size_t>(page.height));

  // The rows go through the machine's renderer one screenful (25 rows) at a time.
  pc::Picture picture;
  picture.charWidth = options.nineDots ? 9 : 8;
  picture.charHeight = kCellHeight;
  picture.blinkVisible = options.blinkVisible;
  Image screen;
  // 60 rows are drawn as 25, 25 and 10.
  for (int first = 0; first < rows; first += pc::Picture::kRows) {
    const int count = std::min(pc::Picture::kRows, rows - first);
    for (int row = 0; row < pc::Picture::kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        pc::PictureCell& cell = picture.At(column, row);
        // The picture is reused, so cells below the last row must be emptied or they would keep
        // the previous screenful's text.
        cell = {};
        if (row >= count) continue;
        const size_t at =
            static_cast<size_t>(first + row) * kRowBytes + static_cast<size_t>(column) * 2u;
        cell.character = text[at];
        cell.attribute = text[at + 1];
        // Attribute 0x9E gives foreground 14, background 1 and blinking: bit 7 is the blink flag,
        // which leaves three bits for the background.
        cell.foreground = pc::vga::DefaultTextColour(cell.attribute & 0x0F);
        cell.background = pc::vga::DefaultTextColour((cell.attribute >> 4) & 0x07);
        cell.blinks = (cell.attribute & 0x80) != 0;
      }
    }
    renderer.Render(picture, screen);
    // The renderer draws the whole screen, but only the lines of filled rows are copied; more
    // would run past the end of the page after a short last screenful.
    const size_t lines = static_cast<size_t>(count) * kCellHeight;
    std::copy_n(screen.pixels.begin(), lines * static_cast<size_t>(page.width),
                page.pixels.begin() + static_cast<ptrdiff_t>(first * kCellHeight * page.width));
  }
  return page;
}

Image Scale(const Image& image, int factor) {
  if (factor < 2) return image;
  Image out;
  out.width = image.width * factor;
  out.height = image.height * factor;
  out.pixels.reserve(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    // Integer division maps each run of `factor` output pixels to one source pixel: with 3,
    // columns 0 to 2 read column 0.
    for (int x = 0; x < out.width; ++x) out.pixels.push_back(image.At(x / factor, y / factor));
  }
  return out;
}

}  // namespace host::picture
