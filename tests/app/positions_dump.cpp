// Prints the program's own table of where the menu items and the answer fields are, one line each,
// for positions_match_layout.py to compare with the art's layout:
//   menu POSITION COLUMN LABEL
//   field POSITION SLOT COLUMN ROW LENGTH

#include <cstdio>
#include <string>

#include "app/positions.h"

int main() {
  for (app::Position p = 1; p <= app::kPositionCount; ++p) {
    const app::PositionEntry& entry = app::PositionTable(p);
    std::printf("menu %d %d %s\n", p, entry.MenuColumn, std::string(entry.MenuLabel).c_str());
    for (int slot = 1; slot <= app::kSlotCount; ++slot) {
      const app::FieldPlace f = app::FieldLayout(p, slot);
      std::printf("field %d %d %d %d %d\n", p, slot, f.FieldColumn, f.FieldRow, f.FieldMaxLength);
    }
  }
  return 0;
}
