/*
 * Compresses a rectangle of cells into the decoder's byte codes. Crunch walks the region in
 * reading order, gathers equal cells into a run and hands each finished run to the Encoder, which
 * appends codes to the shared output and tracks the attribute the decoder will have at that point.
 * JoinFor picks the way rows are joined, and PadTo afterwards stretches a finished stream to a
 * fixed length.
 */
#include "tools/cruncher/crunch.h"

#include <algorithm>

#include "screen/crunched_screen.h"

namespace tools {
namespace {

using screen::crunch::kBackground;
using screen::crunch::kBlinkToggle;
using screen::crunch::kCharRun;
using screen::crunch::kLineAdvance;
using screen::crunch::kMaxRun;
using screen::crunch::kSpaceRun;
constexpr uint8_t kIgnored = 0x1F;  // one of the codes the decoder skips

class Encoder {
 public:
  explicit Encoder(std::vector<uint8_t>& out) : out_(out) {}

  // Writes `count` copies of `cell`.
  void Cells(Cell cell, int count) {
    SetAttribute(cell.attribute);
    while (count > 0) {
      // The count byte holds n - 1, so a longer run is split: 300 spaces become 19h FFh for 256
      // and 19h 2Bh for the other 44.
      const int n = std::min(count, kMaxRun);
      if (cell.character == 0x20 && n >= 3) {
        out_.push_back(kSpaceRun);
        // A space run costs two bytes and so pays from three spaces on; the run below costs three
        // and pays from four. Characters under 20h take the run form even for one cell, because
        // written plainly they would be read as codes.
        out_.push_back(static_cast<uint8_t>(n - 1));
      } else if (cell.character < 0x20 || n >= 4) {
        out_.push_back(kCharRun);
        out_.push_back(static_cast<uint8_t>(n - 1));
        out_.push_back(cell.character);
      } else {
        out_.insert(out_.end(), static_cast<size_t>(n), cell.character);
      }
      count -= n;
    }
  }

  void LineAdvance() { out_.push_back(kLineAdvance); }

 private:
  void SetAttribute(uint8_t attribute) {
    // Foreground, background and blink are compared separately, so only the parts that differ cost
    // a byte. Blink has just a toggle, so `attribute_` must match the decoder's state exactly.
    if ((attribute & 0x0F) != (attribute_ & 0x0F)) out_.push_back(attribute & 0x0F);
    if ((attribute & 0x70) != (attribute_ & 0x70)) {
      out_.push_back(static_cast<uint8_t>(kBackground + ((attribute >> 4) & 0x07)));
    }
    if ((attribute & 0x80) != (attribute_ & 0x80)) out_.push_back(kBlinkToggle);
    attribute_ = attribute;
  }

  std::vector<uint8_t>& out_;
  uint8_t attribute_ = 0;  // the decoder's starting attribute
};

}  // namespace

RowJoin JoinFor(const Region& region) {
  return region.column == 1 && region.width == CellGrid::kColumns ? RowJoin::kRunOn
                                                                  : RowJoin::kLineAdvance;
}

std::vector<uint8_t> Crunch(const CellGrid& grid, const Region& region, RowJoin join) {
  std::vector<uint8_t> out;
  Encoder encoder(out);
  // Gathers equal neighbours into runs; with kRunOn a run may go on into the next row.
  Cell runCell;
  int runLength = 0;
  auto flush = [&] {
    if (runLength > 0) encoder.Cells(runCell, runLength);
    runLength = 0;
  };
  for (int r = region.row; r < region.row + region.height; ++r) {
    for (int c = region.column; c < region.column + region.width; ++c) {
      const Cell cell = grid.At(c, r);
      if (runLength > 0 && cell == runCell) {
        ++runLength;
      } else {
        flush();
        runCell = cell;
        runLength = 1;
      }
    }
    if (join == RowJoin::kLineAdvance && r + 1 < region.row + region.height) {
      // The pending run belongs to the row that ends here, so it has to be written before the
      // advance. The last row gets no advance.
      flush();
      encoder.LineAdvance();
    }
  }
  flush();
  return out;
}

// With 95 bytes, a length of 100 and two advances, three ignored codes are added and then the two
// advances. On failure `bytes` is left as it was; a negative count of advances is taken as 0.
std::string PadTo(std::vector<uint8_t>& bytes, size_t length, int trailingAdvances) {
  const size_t want = static_cast<size_t>(std::max(trailingAdvances, 0));
  const size_t needed = bytes.size() + want;
  if (needed > length) {
    return "needs " + std::to_string(needed) + " bytes, " + std::to_string(needed - length) +
           " more than its fixed length of " + std::to_string(length);
  }
  bytes.insert(bytes.end(), length - needed, kIgnored);
  bytes.insert(bytes.end(), want, kLineAdvance);
  return {};
}

}  // namespace tools
