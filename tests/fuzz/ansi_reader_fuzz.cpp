// The cruncher's art readers on arbitrary files: the SAUCE trailer, ANSI art and BIN images. What
// they read is crunched (full width, rows run on; and a narrower box with line advances) and
// decoded again by the program's own decoder, which must give back exactly the cells read.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "screen/uncrunch.h"
#include "tools/cruncher/art_reader.h"
#include "tools/cruncher/crunch.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Crunches `region` of `grid` and decodes it into a buffer as tall as the region, with a guard
// row below; every cell of the region must come back and nothing else may change.
void RoundTrip(const tools::CellGrid& grid, const tools::Region& region) {
  const std::vector<uint8_t> stream = tools::Crunch(grid, region, tools::JoinFor(region));
  constexpr uint8_t kUntouched = 0xEE;
  const size_t rowBytes = 160;
  std::vector<uint8_t> text((static_cast<size_t>(region.height) + 1) * rowBytes, kUntouched);
  screen::UncrunchInto(text, static_cast<size_t>(region.column - 1) * 2, stream);
  for (int r = 0; r <= region.height; ++r) {
    for (int c = 1; c <= tools::CellGrid::kColumns; ++c) {
      const size_t at = static_cast<size_t>(r) * rowBytes + static_cast<size_t>(c - 1) * 2;
      if (r < region.height && region.Contains(c, region.row + r)) {
        const tools::Cell cell = grid.At(c, region.row + r);
        Check(text[at] == cell.character && text[at + 1] == cell.attribute);
      } else {
        Check(text[at] == kUntouched && text[at + 1] == kUntouched);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Its own allocation, so that a read past the file is caught.
  const std::vector<uint8_t> file(data, data + size);
  std::span<const uint8_t> art(file);
  const auto sauce = tools::StripSauce(art);
  Check(art.data() == file.data() && art.size() <= file.size());
  if (sauce) Check(sauce->title.size() <= 35 && sauce->fontName.size() <= 22);

  const tools::CellGrid ansi = tools::ReadAnsi(art);
  // The screens are at most a few pages tall; the art tools keep to 50 rows.
  const int rows = std::min(ansi.Rows(), 50);
  if (rows > 0) {
    RoundTrip(ansi, {1, 1, 80, rows});
    RoundTrip(ansi, {11, 1, 47, rows});
  }
  try {
    const tools::CellGrid bin = tools::ReadBin(art);
    Check(static_cast<size_t>(bin.Rows()) * 160 == art.size());
    if (bin.Rows() > 0) RoundTrip(bin, {1, 1, 80, std::min(bin.Rows(), 50)});
  } catch (const std::runtime_error&) {
    Check(art.size() % 160 != 0);
  }
  return 0;
}
