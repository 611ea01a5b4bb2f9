// Prompt and box placement, and the three entry points.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "input/field_editor.h"
#include "input_rig.h"

namespace {

using input::FieldEditor;
using input_test::InputRig;

// Runs field edits on a scripted virtual PC and compares the screen cells, attributes and cursor
// with hand-computed positions. Two tests feed tables of cases to one shared checker, which makes
// a fresh rig per case, so no screen content carries over between cases. The other tests drive the
// editor themselves, for a shorter screen, an overlong prompt and the characters each entry point
// accepts. Every script ends in Enter, because an edit that runs out of steps is shut down.
constexpr uint8_t kBoxAttr = 0x1E, kPromptAttr = 0x4A, kFieldAttr = 0x31;

// Corners are 1-based and inclusive, and lie on the frame itself: a field of 8 at column 11 covers
// 11 to 18, so its box runs from 10 to 19.
struct Box {
  int x1, y1, x2, y2;
};

// The first group of numbers, the prompt and the box style go into the call; the rest is the
// expected result. With an empty shownPrompt the prompt position only fills the slot, since its
// loops run zero times.
struct LayoutCase {
  const char* what;
  int column, row, maxLength;
  std::string prompt;
  uint8_t boxStyle;
  int fieldColumn, fieldRow;
  std::string shownPrompt;  // as it appears on screen
  int promptColumn, promptRow;
  std::optional<Box> box;
};

void ExpectLayout(const LayoutCase& c) {
  SCOPED_TRACE(c.what);
  InputRig rig;
  // The shade character appears in no expected prompt, field or frame, so finding it later proves
  // that a cell was not written.
  rig.FillScreen(0xB0, 0x07);
  input::FieldStyle& e = rig.style;
  e.FieldFillChar = '.';
  // Each attribute byte is background times 16 plus foreground: 14 on 1 gives 0x1E, 10 on 4 gives
  // 0x4A and 1 on 3 gives 0x31. Three different pairs show which part of the layout painted a
  // cell.
  e.BoxForeground = 14;
  e.BoxBackground = 1;
  e.PromptForeground = 10;
  e.PromptBackground = 4;
  e.FieldForeground = 1;
  e.FieldBackground = 3;
  rig.Watch(c.fieldColumn, c.fieldRow, c.maxLength);
  // The look is taken while the edit is still waiting for input; the cell checks below read the
  // screen after Enter has ended it.
  rig.Script("<look><Enter>");
  // The value starts empty, so the whole field shows fill characters and the cursor belongs on the
  // first cell.
  std::string value;
  rig.editor.EditTextField(static_cast<uint8_t>(c.column), static_cast<uint8_t>(c.row),
                           static_cast<uint8_t>(c.maxLength), c.prompt, c.boxStyle, value, e);

  // The field: fill characters in the field's colours, the cursor on its first cell.
  ASSERT_EQ(rig.looks.size(), 1u);
  EXPECT_EQ(rig.looks[0].cursor.column, c.fieldColumn);
  EXPECT_EQ(rig.looks[0].cursor.row, c.fieldRow);
  EXPECT_EQ(rig.TextAt(c.fieldColumn, c.fieldRow, c.maxLength),
            std::string(static_cast<size_t>(c.maxLength), '.'));
  for (int i = 0; i < c.maxLength; ++i) {
    EXPECT_EQ(rig.AttrAt(c.fieldColumn + i, c.fieldRow), kFieldAttr) << "field cell " << i;
  }
  // The prompt.
  const int l = static_cast<int>(c.shownPrompt.size());
  EXPECT_EQ(rig.TextAt(c.promptColumn, c.promptRow, l), c.shownPrompt);
  for (int i = 0; i < l; ++i) {
    EXPECT_EQ(rig.AttrAt(c.promptColumn + i, c.promptRow), kPromptAttr) << "prompt cell " << i;
  }
  if (!c.box) {
    // Nothing drawn around prompt and field.
    const int first = l > 0 ? std::min(c.promptColumn, c.fieldColumn) : c.fieldColumn;
    // The guards keep the neighbour checks on the screen: a field on row 1 has no row above it,
    // and one on row 25 none below.
    if (first > 1) {
      EXPECT_EQ(rig.CharAt(first - 1, c.fieldRow), 0xB0);
    }
    if (c.fieldRow > 1) {
      EXPECT_EQ(rig.CharAt(c.fieldColumn, c.fieldRow - 1), 0xB0);
    }
    if (c.fieldRow < 25) {
      EXPECT_EQ(rig.CharAt(c.fieldColumn, c.fieldRow + 1), 0xB0);
    }
    return;
  }
  const Box& b = *c.box;
  // Frame and blanked inside share one attribute, so a single helper checks both.
  const auto expectCell = [&](int x, int y, uint8_t ch) {
    EXPECT_EQ(rig.CharAt(x, y), ch) << "at " << x << "," << y;
    EXPECT_EQ(rig.AttrAt(x, y), kBoxAttr) << "at " << x << "," << y;
  };
  expectCell(b.x1, b.y1, 0xDA);
  expectCell(b.x2, b.y1, 0xBF);
  expectCell(b.x1, b.y2, 0xC0);
  expectCell(b.x2, b.y2, 0xD9);
  for (int y = b.y1 + 1; y < b.y2; ++y) {
    expectCell(b.x1, y, 0xB3);
    expectCell(b.x2, y, 0xB3);
  }
  // Cells of the box not covered by prompt or field are its frame or its blanked inside.
  for (int y = b.y1; y <= b.y2; ++y) {
    for (int x = b.x1 + 1; x < b.x2; ++x) {
      // Prompt cells are skipped because they may replace part of the frame: "Name" at column 11
      // of a top edge from 10 to 19 leaves 15 to 18 as line characters.
      const bool inPrompt = y == c.promptRow && x >= c.promptColumn && x < c.promptColumn + l;
      const bool inField = y == c.fieldRow && x >= c.fieldColumn && x < c.fieldColumn + c.maxLength;
      if (inPrompt || inField) continue;
      // This relies on boxes three rows high with the field on the middle one; a taller box would
      // need blanks on other rows too.
      expectCell(x, y, y == c.fieldRow ? ' ' : 0xC4);
    }
  }
  // Outside the box nothing changed.
  EXPECT_EQ(rig.CharAt(b.x1 - 1, c.fieldRow), 0xB0);
  if (b.y1 > 1) {
    EXPECT_EQ(rig.CharAt(b.x1, b.y1 - 1), 0xB0);
  }
}

// A leading '^' or '_' is taken off only when there is a box and text follows it. A box is as wide
// as the longer of field and prompt when the prompt is on an edge: "Your handle" has 11 characters
// from column 21, which puts the right side at 32.
TEST(FieldLayout, PromptPlacements) {
  const LayoutCase cases[] = {
      {"'^' with a box: prompt on the top edge", 10, 5, 8, "^Name", 1, 11, 5, "Name", 11, 4,
       Box{10, 4, 19, 6}},
      {"'^' without a box: shown whole, left of the field", 10, 5, 8, "^Name", 0, 15, 5, "^Name",
       10, 5, std::nullopt},
      {"'_' with a box: prompt ends next to the bottom-right corner", 5, 5, 10, "_Word", 1, 6, 5,
       "Word", 12, 6, Box{5, 4, 16, 6}},
      {"'_' without a box", 5, 5, 10, "_Word", 0, 10, 5, "_Word", 5, 5, std::nullopt},
      {"above, prompt wider than the field", 20, 8, 5, "^Your handle", 1, 21, 8, "Your handle", 21,
       7, Box{20, 7, 32, 9}},
      {"below, prompt wider than the field", 20, 8, 4, "_Signature", 1, 21, 8, "Signature", 21, 9,
       Box{20, 7, 30, 9}},
      {"left with a box", 3, 10, 3, "Age:", 1, 8, 10, "Age:", 4, 10, Box{3, 9, 11, 11}},
      {"left without a box", 3, 10, 3, "Age:", 0, 7, 10, "Age:", 3, 10, std::nullopt},
      {"a lone '^' stays part of a left prompt", 10, 5, 4, "^", 1, 12, 5, "^", 11, 5,
       Box{10, 4, 16, 6}},
      {"no prompt, with a box", 10, 5, 4, "", 1, 11, 5, "", 11, 5, Box{10, 4, 15, 6}},
      {"no prompt, no box", 10, 5, 4, "", 0, 10, 5, "", 10, 5, std::nullopt},
  };
  for (const LayoutCase& c : cases) ExpectLayout(c);
}

// Pushing back from the right makes the field end at column 79: "Name:" and a field of 10 take 15
// cells, so the start moves from 70 to 65 and the field covers 70 to 79.
TEST(FieldLayout, ColumnAndRowCorrections) {
  const LayoutCase cases[] = {
      {"row 0 without a box becomes row 2", 10, 0, 4, "", 0, 10, 2, "", 10, 2, std::nullopt},
      {"row 1 without a box stays", 10, 1, 4, "", 0, 10, 1, "", 10, 1, std::nullopt},
      {"row 1 with a box becomes row 2", 10, 1, 4, "", 1, 11, 2, "", 11, 2, Box{10, 1, 15, 3}},
      {"row 2 with a box stays", 10, 2, 4, "", 1, 11, 2, "", 11, 2, Box{10, 1, 15, 3}},
      {"row 0 with a box becomes row 2", 10, 0, 4, "", 1, 11, 2, "", 11, 2, Box{10, 1, 15, 3}},
      {"row 25 without a box stays", 10, 25, 4, "", 0, 10, 25, "", 10, 25, std::nullopt},
      {"row 26 without a box becomes row 2", 10, 26, 4, "", 0, 10, 2, "", 10, 2, std::nullopt},
      {"row 27 with a box becomes row 2", 10, 27, 4, "", 1, 11, 2, "", 11, 2, Box{10, 1, 15, 3}},
      {"column 0 becomes column 2", 0, 5, 4, "", 0, 2, 5, "", 2, 5, std::nullopt},
      {"column 0 with a box and a prompt", 0, 5, 4, "Hi", 1, 5, 5, "Hi", 3, 5, Box{2, 4, 9, 6}},
      {"a field of 43 at column 40 moves to 37 and ends at 79", 40, 5, 43, "", 0, 37, 5, "", 37, 5,
       std::nullopt},
      {"a left prompt and field pushed back from the right edge", 70, 5, 10, "Name:", 0, 70, 5,
       "Name:", 65, 5, std::nullopt},
  };
  for (const LayoutCase& c : cases) ExpectLayout(c);
}

TEST(FieldLayout, ScreenRowsDecidesWhichRowsAreOnTheScreen) {
  InputRig rig;
  // Row 21 would fit on 25 rows, so the move to row 2 can only come from this setting.
  rig.editor.ScreenRows = 20;
  rig.style.FieldFillChar = '.';
  rig.Watch(10, 2, 4);
  rig.Script("<look><Enter>");
  std::string value;
  rig.editor.EditTextField(10, 21, 4, "", 0, value, rig.style);
  ASSERT_EQ(rig.looks.size(), 1u);
  EXPECT_EQ(rig.looks[0].cursor.row, 2);
  EXPECT_EQ(rig.looks[0].text, "....");
}

TEST(FieldLayout, PromptIsCutToEightyCharacters) {
  InputRig rig;
  rig.FillScreen(0xB0, 0x07);
  std::string prompt(79, 'p');
  prompt += "qr";  // characters 80 and 81
  // The layout call changes these variables in place, so they hold the field's start afterwards.
  uint8_t column = 1, row = 3;
  rig.editor.LayoutPromptAndBox(column, row, 0, prompt, 1, rig.style);
  // Eighty characters and a field of one are wider than a row: the start stays at column 1.
  EXPECT_EQ(rig.TextAt(1, 3, 80), std::string(79, 'p') + "q");
  EXPECT_EQ(rig.CharAt(1, 4), 0xB0);  // 'r' not written onto the next row
  // The start column 1 plus the 80 characters kept; an uncut prompt would give 82.
  EXPECT_EQ(column, 81);
}

// Each entry point lays out, then edits with its own field type in the field colours.
TEST(FieldEntryPoints, TypesAndColours) {
  struct Case {
    const char* what;
    // The three entry points share this signature, so one table can call each through a member
    // pointer.
    input::KeyCode (FieldEditor::*entry)(uint8_t, uint8_t, uint8_t, std::string, uint8_t,
                                         std::string&, const input::FieldStyle&);
    std::string keys;
    std::string stored;
    int beeps;
    std::string shown;
  };
  const Case cases[] = {
      {"text field takes anything printable", &FieldEditor::EditTextField, "a1-!<Enter>", "a1-!", 0,
       "a1-!."},
      {"letter field: letters and space", &FieldEditor::EditLetterField, "a1-! b<Enter>", "a b", 3,
       "a b.."},
      {"number field: sign and digits, right-aligned", &FieldEditor::EditNumberField,
       "-a1 2<Enter>", "-12", 2, "..-12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InputRig rig;
    rig.style.FieldFillChar = '.';
    // Set for all three cases, yet only the number field is expected to move its text to the
    // right.
    rig.style.FieldRightJustify = true;
    rig.style.FieldForeground = 14;
    rig.style.FieldBackground = 5;
    rig.Script(c.keys);
    std::string value;
    (rig.editor.*c.entry)(20, 7, 5, "", 0, value, rig.style);
    EXPECT_EQ(value, c.stored);
    // Each refused character sounds one 500 Hz tone: in "a1-! b" the letter field refuses '1', '-'
    // and '!', which makes three.
    EXPECT_EQ(rig.TonesAt(500), c.beeps);
    EXPECT_EQ(rig.TextAt(20, 7, 5), c.shown);
    EXPECT_EQ(rig.AttrAt(20, 7), 0x5E);
    EXPECT_EQ(rig.editor.FieldLastKey, 13);
  }
}

}  // namespace
