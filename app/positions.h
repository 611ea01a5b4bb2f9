#pragma once
// The six positions an applicant can choose: what the main menu shows for each, the title and file
// name ending of its application, where each of its fifteen answers is typed on its form and how
// long it may be, and the labels its application file carries. Constant data only.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace app {

// 1 Reviewer, 2 Courier, 3 Coder, 4 Artist, 5 PPE Coder, 6 Dist. Site.
using Position = uint16_t;
constexpr Position kPositionCount = 6;
constexpr int kSlotCount = 15;
constexpr int kGeneralSlots = 9;  // slots 1-9 are the same questions on every form
constexpr int kAgeSlot = 3;       // edited as a number field; every other slot as free text

struct PositionEntry {
  char menuKey;                // '1'..'6'
  std::string_view MenuLabel;  // highlighted on screen row 23 from MenuColumn
  uint8_t MenuColumn;
  std::string_view FormTitle;   // " QUORVELIN ... SIGN-UP "
  std::string_view FileSuffix;  // "-REV.APP" ...
};

// Rows 1..6; index 0 is unused so that the table reads by position number.
const PositionEntry& PositionTable(Position p);

struct FieldPlace {
  uint8_t FieldColumn, FieldRow, FieldMaxLength;
};
// Where answer slot `slot` (1..15) of position `p` (1..6) is typed, counted after the slide-in.
FieldPlace FieldLayout(Position p, int slot);

// One line of a position's section in the application file: a label line, or the answer line of
// a slot with the progress bar value shown after it.
struct SectionLine {
  std::string_view label;            // CP437 bytes; empty for an answer line
  int slot = 0;                      // 10..15 for an answer line, 0 for a label line
  bool branch = false;               // the answer line starts with "├─" instead of "└─"
  std::optional<uint16_t> progress;  // ShowProgress value after this answer line
};

// The lines of the position section (lines 26-37 of the file, one less for the Courier).
std::span<const SectionLine> PositionSection(Position p);

// The label line of general slot 1..9 ("┌ HANDLE / ALIAS: " ...), CP437.
std::string_view GeneralLabel(int slot);

}  // namespace app
