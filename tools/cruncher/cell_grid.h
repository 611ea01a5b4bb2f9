#pragma once
// A picture as the text screen holds it: 80 cells per row, each a CP437 character and a colour
// byte (foreground bits 0-3, background bits 4-6, blink bit 7).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tools {

struct Cell {
  uint8_t character = 0x20;
  uint8_t attribute = 0x07;
  bool operator==(const Cell&) const = default;
};

// A rectangle of cells, 1-based like screen coordinates.
struct Region {
  int column = 1;
  int row = 1;
  int width = 80;
  int height = 25;
  bool Contains(int c, int r) const {
    return c >= column && c < column + width && r >= row && r < row + height;
  }
};

// Rows grow on demand; a cell never written reads as a light grey space, as an ANSI editor
// shows an untouched screen.
class CellGrid {
 public:
  static constexpr int kColumns = 80;

  int Rows() const { return static_cast<int>(cells_.size() / kColumns); }
  // 1-based column and row. Reading past the last row gives the untouched cell.
  Cell At(int column, int row) const {
    if (row < 1 || row > Rows() || column < 1 || column > kColumns) return Cell{};
    return cells_[Index(column, row)];
  }
  void Set(int column, int row, Cell cell) {
    if (column < 1 || column > kColumns || row < 1) return;
    EnsureRows(row);
    cells_[Index(column, row)] = cell;
  }
  void EnsureRows(int rows) {
    if (rows > Rows()) cells_.resize(static_cast<size_t>(rows) * kColumns);
  }
  void Clear() { cells_.clear(); }

 private:
  static size_t Index(int column, int row) {
    return static_cast<size_t>(row - 1) * kColumns + static_cast<size_t>(column - 1);
  }
  std::vector<Cell> cells_;
};

// True for a cell that shows nothing: a space, NUL or 0xFF on black without blink.
inline bool IsBlank(Cell cell) {
  return (cell.character == 0x20 || cell.character == 0x00 || cell.character == 0xFF) &&
         (cell.attribute & 0xF0) == 0;
}

}  // namespace tools
