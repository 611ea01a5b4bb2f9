// The position data against the art it is drawn over, and the written forms of the file.

#include "app/positions.h"

#include "app/application_file.h"
#include "harness.h"
#include "screen/uncrunch.h"

namespace app_test {
namespace {

// Reads characters straight from colour text memory. A row is 160 bytes and a cell is a character
// byte followed by its attribute, so row 2, column 36 is at offset 160 + 70 = 230. Row and columns
// are 1-based and last is included.
std::string RowText(const pc::Memory& memory, int row, int first, int last) {
  std::string s;
  for (int c = first; c <= last; ++c) {
    s += static_cast<char>(
        memory.Read8(pc::kColourText + static_cast<pc::Linear>((row - 1) * 160 + (c - 1) * 2)));
  }
  return s;
}

TEST(PositionTable, MenuLabelsCoverTheirItemsOnTheMenuLine) {
  pc::VirtualClock clock;
  pc::Machine machine(clock);
  const app::Resources r = app::EmbeddedResources();
  app::DecodeScreen(machine.Mem(), r.MainMenuScreen);
  // The column where the next label has to start. The first label takes 13 cells, columns 1-13,
  // its separator is in 14, and so the second must start at 15.
  int next = 1;
  for (app::Position p = 1; p <= app::kPositionCount; ++p) {
    const auto& e = app::PositionTable(p);
    EXPECT_EQ(e.MenuColumn, next) << p;
    const int last = e.MenuColumn + static_cast<int>(e.MenuLabel.size()) - 1;
    EXPECT_EQ(RowText(machine.Mem(), app::place::kDecodedMenuRow, e.MenuColumn, last), e.MenuLabel)
        << p;
    EXPECT_EQ(e.menuKey, '0' + p);
    if (p < app::kPositionCount) {
      EXPECT_EQ(RowText(machine.Mem(), app::place::kDecodedMenuRow, last + 1, last + 1), "\xC4");
    }
    next = last + 2;
  }
  // The last label ends at column 80 and the loop still adds 2 for a separator that is not there,
  // which gives 82.
  EXPECT_EQ(next, 82) << "the labels and separators fill columns 1-80";
}

TEST(FieldLayout, EveryFieldLiesOnBlankCellsOfItsFormAndEndsByColumn78) {
  const app::Resources r = app::EmbeddedResources();
  for (app::Position p = 1; p <= app::kPositionCount; ++p) {
    // A new machine for each position keeps one form's cells from showing up under the next.
    pc::VirtualClock clock;
    pc::Machine machine(clock);
    const auto form = r.FormScreens[p - 1].bytes;
    // 25 rows of 160 bytes. Cells the form does not draw stay 0, which the check below accepts as
    // blank beside the space.
    machine.Mem().Fill(pc::kColourText, 4000, 0);
    screen::UncrunchScreen(machine.Mem(), form, 1, 1, static_cast<uint16_t>(form.size()));
    // The slot that claimed each cell, 0 for none. The sizes leave index 0 unused so that 1-based
    // rows and columns index it directly.
    std::array<std::array<int, 81>, 26> owner{};
    for (int slot = 1; slot <= app::kSlotCount; ++slot) {
      const app::FieldPlace f = app::FieldLayout(p, slot);
      // The last column is inclusive: a field at column 36 with length 43 ends at 78, just within
      // the limit.
      const int last = f.FieldColumn + f.FieldMaxLength - 1;
      EXPECT_LE(last, 78) << "position " << p << " slot " << slot;
      EXPECT_GE(f.FieldRow, 2);
      EXPECT_LE(f.FieldRow, 24);
      const std::string cells = RowText(machine.Mem(), f.FieldRow, f.FieldColumn, last);
      for (size_t i = 0; i < cells.size(); ++i) {
        EXPECT_TRUE(cells[i] == ' ' || cells[i] == 0)
            << "position " << p << " slot " << slot << " column " << f.FieldColumn + i << ": '"
            << cells[i] << "'";
      }
      // The cell is checked before it is claimed, so the failure message can still name the
      // earlier slot.
      for (size_t c = f.FieldColumn; c <= static_cast<size_t>(last); ++c) {
        EXPECT_EQ(owner[f.FieldRow][c], 0) << "position " << p << " slots " << slot << " and "
                                           << owner[f.FieldRow][c] << " overlap";
        owner[f.FieldRow][c] = slot;
      }
    }
  }
}

TEST(FileSuffix, ThreeLettersAndTheSuffixMakeAValidDosName) {
  for (app::Position p = 1; p <= app::kPositionCount; ++p) {
    // Three letters is the tight case: "ABC" with "-CODE.APP" puts the dot at index 8, the longest
    // base name DOS allows.
    const std::string name = "ABC" + std::string(app::PositionTable(p).FileSuffix);
    const size_t dot = name.find('.');
    // This one must end the test, since substr with npos would throw.
    ASSERT_NE(dot, std::string::npos);
    EXPECT_LE(dot, 8u) << name;
    EXPECT_EQ(name.substr(dot), ".APP");
  }
}

TEST(ApplicationTitle, DropsTheLeadingSpaceAndSignUp) {
  const char* expected[] = {
      "QUORVELIN REVIEWER APPLICATION FORM",  "QUORVELIN COURIER APPLICATION FORM",
      "QUORVELIN CODER APPLICATION FORM",     "QUORVELIN ARTIST APPLICATION FORM",
      "QUORVELIN PPE CODER APPLICATION FORM", "QUORVELIN DISTRIBUTION SITE APPLICATION FORM"};
  for (app::Position p = 1; p <= app::kPositionCount; ++p) {
    EXPECT_EQ(app::ApplicationTitleFrom(app::PositionTable(p).FormTitle), expected[p - 1]);
  }
}

TEST(WrittenAnswer, QuotesOrMarksEmptyAndCutsAt78) {
  const std::string a75(75, 'x'), a76(76, 'y'), a77(77, 'z');
  struct Case {
    std::string answer, written;
  };
  // Quotes inside an answer are written unchanged, and a single space counts as an answer: it is
  // quoted, not replaced by the marker for an empty one.
  for (const Case& c :
       {Case{"", "*nothing entered by applicant*"}, Case{"abc", "\"abc\""},
        Case{"say \"hi\"", "\"say \"hi\"\""}, Case{" ", "\" \""}, Case{a75, "\"" + a75 + "\""},
        Case{a76, "\"" + a76}, Case{a77, "\"" + a77 + "\""}}) {
    EXPECT_EQ(app::WrittenAnswer(c.answer), c.written) << c.answer.size();
  }
}

}  // namespace
}  // namespace app_test
