// The places the program writes into, on the screens as the real decoder draws them: the menu
// line and question, the forms' labels, questions and answer fields, the sound hint, the two red
// boxes, the sound panel and the exit screen's credits frame.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/screens.h"
#include "tests/assets/text_buffer.h"

namespace assets {
namespace {

// Screen rows after the slide-in are page rows minus 25.
constexpr int kPage = 25;

// Only the first converted byte is kept, so callers pass a single character. "─" takes three bytes
// in UTF-8 but becomes the one cell byte C4h.
uint8_t Code(const char* utf8) { return static_cast<uint8_t>(ToCp437(utf8)[0]); }

// B0h-B2h are the shades and DBh-DFh the full and half blocks. The line-drawing codes between the
// two ranges stay out, so rules and frames cannot pass for a logo.
bool IsBlockArt(uint8_t c) { return (c >= 0xB0 && c <= 0xB2) || (c >= 0xDB && c <= 0xDF); }

// ---- Main menu ---------------------------------------------------------------------------------

TEST(MainMenu, MenuLineHoldsTheSixLabelsAtTheirColumnsJoinedByRules) {
  TextBuffer b;
  b.Decode("MainMenuScreen");
  // The whole row is compared, so the blanks at both ends count too. The labels and the five rules
  // between them add up to exactly 80 columns.
  EXPECT_EQ(b.Row(48),
            " 1. Reviewer ─ 2. Courier ─ 3. Coder ─ 4. Artist ─ 5. PPE Coder ─ 6. Dist. Site ");
  struct Label {
    const char* text;
    int column;
  };
  // One rule cell separates neighbours, so each label starts two columns after the last cell of
  // the one before: " 1. Reviewer " covers columns 1-13, the rule is in 14 and " 2. Courier "
  // begins in 15.
  for (const Label& l :
       {Label{" 1. Reviewer ", 1}, Label{" 2. Courier ", 15}, Label{" 3. Coder ", 28},
        Label{" 4. Artist ", 39}, Label{" 5. PPE Coder ", 51}, Label{" 6. Dist. Site ", 66}}) {
    // The byte count serves as the column count, which holds because the labels are plain ASCII.
    EXPECT_EQ(b.Text(l.column, 48, int(std::string(l.text).size())), l.text);
  }
}

TEST(MainMenu, QuestionFromColumn16AndRulesAroundTheMenu) {
  TextBuffer b;
  b.Decode("MainMenuScreen");
  // The 49 characters run from column 16 to column 64.
  EXPECT_EQ(b.Text(16, 46, 49), "Which Position In Quorvelin Are You Applying For?");
  for (int row : {45, 47, 49}) {
    int rule = 0;
    for (int c = 1; c <= 80; ++c)
      rule += b.Char(c, row) == Code("─") || b.Char(c, row) == Code("═");
    // Single and double rule cells both count, and up to 20 of the 80 may be something else, so
    // ornaments in a rule do not fail the test.
    EXPECT_GE(rule, 60) << "row " << row << " is no horizontal rule: " << b.Row(row);
  }
}

TEST(MainMenu, LogoOnRows26To43AndNothingBelowRow49) {
  TextBuffer b;
  b.Decode("MainMenuScreen");
  int blocks = 0;
  for (int row = 26; row <= 43; ++row) {
    for (int c = 1; c <= 80; ++c) blocks += IsBlockArt(b.Char(c, row));
  }
  // The area has 18 rows of 80 cells, 1440 in all. The bound only asks for a substantial amount of
  // block art and leaves the drawing itself free to change.
  EXPECT_GE(blocks, 300) << "no block-character logo on rows 26-43";
  for (int c = 1; c <= 80; ++c) {
    // Blank and untouched are different demands. Row 44 has to be written with cells that look
    // empty, as the loop at the end also covers it, while row 50 must not be written at all.
    EXPECT_TRUE(b.Blank(c, 44)) << "column " << c << " of the gap above the menu";
    EXPECT_TRUE(b.Untouched(c, 50)) << "column " << c << " of row 50";
  }
  for (int row = 26; row <= 49; ++row) {
    for (int c = 1; c <= 80; ++c) EXPECT_FALSE(b.Untouched(c, row)) << c << "," << row;
  }
}

// ---- Forms -------------------------------------------------------------------------------------

struct Field {
  // Columns count from 1 and rows are screen rows, so kPage is added before the buffer is read.
  // The last cell is column + length - 1.
  int column, row, length;
};
// One entry per screen row: a question that wraps is listed as two entries, because each is
// searched for within its own row.
struct Text {
  int row;
  const char* text;
};
// What differs from form to form; the parts they share are in kGeneral and in the tests. A null
// heading skips the heading check, as the distribution site form needs because its row 12 holds
// the sysop heading instead.
struct Form {
  const char* screen;
  const char* title;    // in the top line, as "-/ title /─┐" ending in column 80
  const char* heading;  // the position's section heading on row 12, or none
  int sysopRow;         // where "[ Sysop Information ]" is
  std::vector<Text> questions;
  std::vector<Field> fields;  // slots 10-15
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Form. It
// makes a failing case show its screen name instead of a dump of the struct.
void PrintTo(const Form& f, std::ostream* os) { *os << f.screen; }

// Shared by the five forms that have their sysop section on row 22. The distribution site form has
// that heading on row 12 and asks something else on row 23.
const char kSysop[] = "Are You A Sysop?  If so, what board do you run?  List Area Code/Affils/Etc.";

// The table is built on the first call, so it is ready whenever the suite's instantiation asks for
// its parameters.
const std::vector<Form>& Forms() {
  static const std::vector<Form> forms = {
      {"ReviewerFormScreen",
       "QUORVELIN REVIEWER SIGN-UP",
       "[ BBSing & Writing Information ]",
       22,
       {{13, "How Many Years Have You Been BBSing?"},
        {15, "We're Hoping You Have Accounts On Some Good Boards Where You"},
        {16, "Can Download Games And Review Them.  List A Few Boards."},
        {18, "User References:"},
        {19, "Why Do You Want To Join? What Can You Offer Us? How Can We"},
        {20, "Contact You?"},
        {23, kSysop}},
       {{9, 14, 57}, {9, 17, 55}, {26, 18, 39}, {22, 20, 48}, {9, 21, 62}, {3, 24, 76}}},
      {"CourierFormScreen",
       "QUORVELIN COURIER SIGN-UP",
       "[ BBSing Information ]",
       22,
       {{13, "How Many Years Have You Been BBSing?"},
        {14, "Best Boards, If Any, With Area Codes Included:"},
        {17, "User References:"},
        {19, "How Often Will You Be Able To Courier Our Files?"},
        {23, kSysop}},
       {{46, 13, 20}, {9, 15, 61}, {9, 16, 55}, {9, 18, 56}, {9, 20, 62}, {3, 24, 76}}},
      {"CoderFormScreen",
       "QUORVELIN CODER SIGN-UP",
       "[ BBSing & Programming Information ]",
       22,
       {{13, "Best Boards, If Any, With Area Codes Included:"},
        {15, "What Languages Do You Code In?"},
        {17, "How Many Years Of Experience Do You Have In Coding?"},
        {18, "What Programs Have You Coded? (List A Few)"},
        {20, "What Are You Strongest In? (e.g. graphics, utils)"},
        {23, kSysop}},
       {{9, 14, 58}, {9, 16, 55}, {61, 17, 3}, {9, 19, 59}, {9, 21, 62}, {3, 24, 76}}},
      {"ArtistFormScreen",
       "QUORVELIN ARTISTIC SIGN-UP",
       "[ BBSing & Artistic Information ]",
       22,
       {{13, "How Many Years Have You Been BBSing?"},
        {14, "Best Boards, If Any, With Area Codes Included:"},
        {16, "What Area Of Graphics Do You Specialize In? (ANSI,VGA)"},
        {18, "How Long Have You Been Drawing?"},
        {19, "What Programs Do You Use To Draw With?"},
        {23, kSysop}},
       {{46, 13, 20}, {9, 15, 61}, {9, 17, 55}, {41, 18, 24}, {9, 20, 62}, {3, 24, 76}}},
      {"PpeFormScreen",
       "QUORVELIN PPE CODER SIGN-UP",
       "[ BBSing & PPE Coding Information ]",
       22,
       {{13, "How Many Years Have You Been BBSing?"},
        {14, "Best Boards, If Any, With Area Codes Included:"},
        {16, "User References, If Any:"},
        {18, "How Long Have You Been Writing PPEs?"},
        {19, "What Are Some Examples Of The PPEs That You've Produced?"},
        {23, kSysop}},
       {{46, 13, 20}, {9, 15, 61}, {9, 17, 55}, {46, 18, 19}, {9, 20, 62}, {3, 24, 76}}},
      {"DistFormScreen",
       "QUORVELIN DIST SITE SIGN-UP",
       nullptr,
       12,
       {{13, "How Much Online Storage Do You Have? (CD-ROMs, Tape Drive)"},
        {15, "List Affiliations, If Any:"},
        {17, "How Many Nodes Do You Have Running?  List The Numbers."},
        {19, "Do You Carry Any Major NETs?  If So, List Them."},
        {21, "Do You Possess Any Other Talents? (e.g. PPE Writing, Coding, Etc.)"},
        {23, "What Kinds Of Files Does Your Board Support? (e.g. IBM, Console, Art, Etc.)"}},
       {{9, 14, 57}, {9, 16, 55}, {9, 18, 55}, {8, 20, 63}, {8, 22, 71}, {4, 24, 75}}},
  };
  return forms;
}

// These nine labels and fields are expected on every form. No label column is stored, since the
// labels are aligned by their colon in column 34; the fields start in column 36, which leaves one
// blank between.
const std::vector<std::pair<const char*, Field>> kGeneral = {
    {"Handle / Alias:", {36, 2, 43}},
    {"Real Name:", {36, 3, 35}},
    {"Age:", {36, 4, 2}},
    {"Telephone Number:", {36, 5, 35}},
    {"City / Area Code:", {36, 6, 30}},
    {"State / Province:", {36, 7, 30}},
    {"Modem Type / Speed:", {36, 8, 30}},
    {"Computer Type:", {36, 9, 31}},
    {"Group Affiliations:", {36, 10, 31}},
};

// The screen as it is after the slide-in: page row 26 + k is screen row 1 + k.
class FormScreen : public testing::TestWithParam<Form> {
 protected:
  // GoogleTest makes a new fixture object for each test, so every form is decoded into a fresh
  // buffer and untouched cells can be told from written ones.
  void SetUp() override { b.Decode(GetParam().screen); }
  std::string Row(int screenRow) const { return b.Row(screenRow + kPage); }
  TextBuffer b;
};

TEST_P(FormScreen, FillsRows26To50Completely) {
  for (int row = 26; row <= 50; ++row) {
    for (int c = 1; c <= 80; ++c) EXPECT_FALSE(b.Untouched(c, row)) << c << "," << row;
  }
  // The row after the page proves that the form stops at 25 rows and that its last cell does not
  // spill over.
  for (int c = 1; c <= 80; ++c) EXPECT_TRUE(b.Untouched(c, 51));
}

TEST_P(FormScreen, TopLineCarriesGeneralInformationAndTheTitleUpToTheCorner) {
  const std::string top = Row(1);
  EXPECT_NE(top.find("[ General Information ]"), std::string::npos) << top;
  const std::string title = std::string("-/ ") + GetParam().title + " /─┐";
  // This guards the subtraction below: the sizes are unsigned, so a shorter line would wrap round
  // to a huge offset. Both sizes count bytes of the same encoding, so the suffix lines up although
  // "─" and "┐" take several bytes each.
  ASSERT_GE(top.size(), title.size());
  EXPECT_EQ(top.substr(top.size() - title.size()), title) << top;
}

TEST_P(FormScreen, GeneralLabelsEndWithTheirColonInColumn34) {
  for (const auto& [label, field] : kGeneral) {
    const int length = int(std::string(label).size());
    // The start is worked back from the colon: "Age:" has 4 characters, so it begins in column 31
    // and ends in 34. The check after it wants column 30 blank, which catches a longer label that
    // merely ends in the same text.
    EXPECT_EQ(b.Text(35 - length, field.row + kPage, length), label) << Row(field.row);
    EXPECT_TRUE(b.Blank(35 - length - 1, field.row + kPage)) << "label runs on: " << Row(field.row);
  }
}

TEST_P(FormScreen, SectionHeadingsRuleAndQuestionsOnTheirRows) {
  const Form& f = GetParam();
  int rule = 0;
  for (int c = 1; c <= 80; ++c)
    rule += b.Char(c, 11 + kPage) == Code("─") || b.Char(c, 11 + kPage) == Code("═");
  EXPECT_GE(rule, 60) << "row 11 is no rule: " << Row(11);
  // The distribution site form has no section heading of its own, and passing its null pointer to
  // find would be undefined.
  if (f.heading) {
    EXPECT_NE(Row(12).find(f.heading), std::string::npos) << Row(12);
  }
  EXPECT_NE(Row(f.sysopRow).find("[ Sysop Information ]"), std::string::npos) << Row(f.sysopRow);
  for (const Text& q : f.questions) {
    // The text may stand anywhere in the row; its column is not fixed here. The answer field test
    // is what keeps question and field apart.
    EXPECT_NE(Row(q.row).find(q.text), std::string::npos) << "row " << q.row << ": " << Row(q.row);
  }
}

TEST_P(FormScreen, EveryAnswerFieldLiesOnBlankCellsAndEndsByColumn78) {
  // The nine general fields and the form's own six are checked together, as the same rules hold
  // for both.
  std::vector<Field> fields;
  for (const auto& g : kGeneral) fields.push_back(g.second);
  fields.insert(fields.end(), GetParam().fields.begin(), GetParam().fields.end());
  for (const Field& f : fields) {
    // The widest fields just reach the limit: 71 cells from column 8 end in 8 + 71 - 1 = 78.
    EXPECT_LE(f.column + f.length - 1, 78);
    for (int c = f.column; c < f.column + f.length; ++c) {
      EXPECT_TRUE(b.Blank(c, f.row + kPage)) << "field at " << f.column << "," << f.row
                                             << " covers column " << c << ": " << Row(f.row);
    }
    // The cell before the field separates it from the question or label.
    EXPECT_TRUE(b.Blank(f.column - 1, f.row + kPage)) << "no gap before the field on row " << f.row;
  }
}

TEST_P(FormScreen, BottomLineAndTheSoundHintReadAsOneBracketedText) {
  EXPECT_EQ(b.Text(46, 50, 33), "[ ESC To Cancel / F10 When Done ]");
  // The hint is decoded over a copy, so the plain form in b stays available for the cell-by-cell
  // comparison below.
  TextBuffer withHint = b;
  withHint.Decode("SoundHintScreen");
  // The hint supplies columns 19-46 and the form the rest up to 78. The hint's last character,
  // "/", replaces the form's "[" in column 46, which is how the two texts join into one pair of
  // brackets.
  EXPECT_EQ(withHint.Text(19, 50, 60),
            "──[ CTRL-S For Sound Panel / ESC To Cancel / F10 When Done ]");
  for (int c = 1; c <= 80; ++c) {
    if (c >= 19 && c <= 46) continue;
    EXPECT_EQ(withHint.Char(c, 50), b.Char(c, 50)) << "column " << c;
    EXPECT_EQ(withHint.Attr(c, 50), b.Attr(c, 50)) << "column " << c;
  }
  // The hint's rule continues the form's bottom line in its colour.
  EXPECT_EQ(b.Char(18, 50), Code("─"));
  EXPECT_EQ(withHint.Attr(19, 50), b.Attr(18, 50));
}

// The screen name becomes the suffix of the test name. GoogleTest accepts only letters, digits and
// underscores there and needs the names to be unique, so a new form's screen name must meet both.
INSTANTIATE_TEST_SUITE_P(SixForms, FormScreen, testing::ValuesIn(Forms()),
                         [](const auto& test) { return std::string(test.param.screen); });

// The hint is decoded alone here, into an empty buffer. Drawn over a form, a cell rewritten with
// the same value would go unnoticed; here every extra write shows.
TEST(SoundHint, WritesColumns19To46OfRow50Only) {
  TextBuffer b;
  b.Decode("SoundHintScreen");
  EXPECT_EQ(b.Text(19, 50, 28), "──[ CTRL-S For Sound Panel /");
  for (int row = 1; row <= TextBuffer::kRows; ++row) {
    for (int c = 1; c <= 80; ++c) {
      if (row == 50 && c >= 19 && c <= 46) continue;
      EXPECT_TRUE(b.Untouched(c, row)) << c << "," << row;
    }
  }
}

// ---- The red boxes -----------------------------------------------------------------------------

// A double-line box drawn in red: corners, sides, and a red background on every cell.
void ExpectRedDoubleBox(const TextBuffer& b, int left, int top, int right, int bottom) {
  EXPECT_EQ(b.Char(left, top), Code("╔"));
  EXPECT_EQ(b.Char(right, top), Code("╗"));
  EXPECT_EQ(b.Char(left, bottom), Code("╚"));
  EXPECT_EQ(b.Char(right, bottom), Code("╝"));
  // The corners are left out as they were checked above. The tee pieces are allowed because a
  // dividing line inside the box may meet its sides.
  for (int row = top + 1; row < bottom; ++row) {
    EXPECT_TRUE(b.Char(left, row) == Code("║") || b.Char(left, row) == Code("╟") ||
                b.Char(left, row) == Code("╠"))
        << "left side, row " << row;
    EXPECT_TRUE(b.Char(right, row) == Code("║") || b.Char(right, row) == Code("╢") ||
                b.Char(right, row) == Code("╣"))
        << "right side, row " << row;
  }
  for (int row = 1; row <= TextBuffer::kRows; ++row) {
    for (int c = 1; c <= 80; ++c) {
      const bool inside = row >= top && row <= bottom && c >= left && c <= right;
      if (inside) {
        // The mask keeps the three background bits, of which 40h is red. Foreground and blink bit
        // are ignored: 4Fh and CFh both give 40h.
        EXPECT_EQ(b.Attr(c, row) & 0x70, 0x40) << "not red at " << c << "," << row;
      } else {
        EXPECT_TRUE(b.Untouched(c, row)) << "wrote outside the box at " << c << "," << row;
      }
    }
  }
}

TEST(AbbreviationBox, PromptFieldEmptyLineAndProgressTrack) {
  TextBuffer b;
  b.Decode("AbbreviationBoxScreen");
  ExpectRedDoubleBox(b, 13, 4, 69, 9);
  EXPECT_EQ(b.Text(15, 5, 53), "Enter A 2 Or 3 Letter Abbreviation For Yourself [...]");
  // The 53-character prompt starts in column 15, so its last five cells are 63-67 and the dots for
  // the three letters lie in 64-66.
  EXPECT_EQ(b.Text(63, 5, 5), "[...]");
  for (int c = 14; c <= 68; ++c) EXPECT_EQ(b.Char(c, 7), ' ') << "saving line, column " << c;
  for (int c = 15; c <= 67; ++c) EXPECT_EQ(b.Char(c, 8), Code("░")) << "track, column " << c;
  // With the loop above, this fixes the track at exactly 53 cells: the cells on both sides, still
  // inside the border, must not look like part of it.
  EXPECT_NE(b.Char(14, 8), Code("░"));
  EXPECT_NE(b.Char(68, 8), Code("░"));
}

TEST(ClosingBox, TextsOfTheUploadInstructions) {
  TextBuffer b;
  b.Decode("ClosingBoxScreen");
  ExpectRedDoubleBox(b, 18, 11, 65, 22);
  std::string all;
  // The 48 columns take in both borders. The line break after each row keeps a text from matching
  // across two rows, so each must stand whole on one.
  for (int row = 11; row <= 22; ++row) all += b.Text(18, row, 48) + "\n";
  for (const char* text :
       {"Now that you've completed the application:", "Upload This Completed Application Form",
        "To The Board", "We will contact you within several days upon",
        "receiving your application. Please make sure", "your enclosed information is valid."}) {
    EXPECT_NE(all.find(text), std::string::npos) << text << " missing from\n" << all;
  }
}

// What the program does with its settings: clear the two rows inside the frame and write them.
void WriteSettingsRows(TextBuffer& b, const std::string& boardName, const std::string& number,
                       const std::string& password) {
  struct Piece {
    std::string text;
    uint8_t attribute;
  };
  // The number must have the form "(999)-999-9999". Positions 1-3 are the area code, and
  // everything from position 5, after the ")", is kept, which gives "[999]-999-9999". A string
  // shorter than five characters would make substr throw.
  const std::string bracketed = "[" + number.substr(1, 3) + "]" + number.substr(5);
  const std::vector<Piece> call = {{"┌", kClosingBoxTree},
                                   {" Call ", kClosingBoxText},
                                   {boardName, kClosingBoxValue},
                                   {" At ", kClosingBoxText},
                                   {bracketed, kClosingBoxValue}};
  const std::vector<Piece> logon = {{"├", kClosingBoxTree},
                                    {" Logon As ", kClosingBoxText},
                                    {"\"GUEST\"", kClosingBoxValue},
                                    {" w/password ", kClosingBoxText},
                                    {"\"" + password + "\"", kClosingBoxValue}};
  for (const auto& [row, pieces] :
       {std::pair{kClosingBoxCallRow, call}, std::pair{kClosingBoxLogonRow, logon}}) {
    // The clearing comes first, so a shorter name or number leaves nothing of the old text behind
    // it. A cell is two bytes, the character and then its attribute.
    for (int c = kClosingBoxClearFirst; c <= kClosingBoxClearLast; ++c) {
      b.Bytes()[TextBuffer::Offset(c, row)] = ' ';
      b.Bytes()[TextBuffer::Offset(c, row) + 1] = kClosingBoxFill;
    }
    int column = kClosingBoxTextColumn;
    for (const Piece& p : pieces) {
      // The text is converted before it is walked, so that "┌" takes one column and not one for
      // each of its UTF-8 bytes.
      for (char ch : ToCp437(p.text)) {
        // The check stands before the write, so the border cell is never overwritten. On failure
        // it leaves only this helper; the calling test carries on with a partly written row.
        ASSERT_LE(column, kClosingBoxClearLast) << "settings line runs into the border";
        b.Bytes()[TextBuffer::Offset(column, row)] = static_cast<uint8_t>(ch);
        b.Bytes()[TextBuffer::Offset(column, row) + 1] = p.attribute;
        ++column;
      }
    }
  }
}

TEST(ClosingBox, SettingsRowsAreExactlyWhatTheProgramRewrites) {
  TextBuffer art;
  art.Decode("ClosingBoxScreen");
  // The art's own sample values, read back from it.
  const std::string call = art.Text(kClosingBoxTextColumn, kClosingBoxCallRow, 45);
  const std::string logon = art.Text(kClosingBoxTextColumn, kClosingBoxLogonRow, 45);
  // rfind with position 0 can match only at the start, so this is a prefix test. The lines below
  // rely on it for their fixed offsets.
  ASSERT_EQ(call.rfind("┌ Call ", 0), 0u) << call;
  ASSERT_EQ(logon.rfind("├ Logon As \"GUEST\" w/password \"", 0), 0u) << logon;
  const size_t at = call.find(" At [");
  ASSERT_NE(at, std::string::npos) << call;
  const std::string name =
      call.substr(std::string("┌ Call ").size(), at - std::string("┌ Call ").size());
  // The match begins at the blank before "At", so the "[" is four further on. The 14 characters
  // are the bracketed number, turned back here into the round-bracket form that WriteSettingsRows
  // expects.
  const std::string bracketed = call.substr(at + 4, 14);
  const std::string number = "(" + bracketed.substr(1, 3) + ")" + bracketed.substr(5);
  // 12 is the length of the search text with its opening quote, so the result points at the first
  // character of the password. Nine characters are taken; a sample password of another length
  // would show up as a difference in the comparison below.
  const size_t quote = logon.find("w/password \"") + 12;
  const std::string password = logon.substr(quote, 9);

  TextBuffer rewritten = art;
  WriteSettingsRows(rewritten, name, number, password);
  // Cell for cell as seen: a blank's foreground shows nothing, so only its background counts.
  for (int row = 1; row <= TextBuffer::kRows; ++row) {
    for (int c = 1; c <= 80; ++c) {
      // Both cells have to be blank for the foreground to be left out. If just one is, the
      // character comparison fails anyway.
      const bool blank = art.Char(c, row) == ' ' && rewritten.Char(c, row) == ' ';
      const uint8_t mask = blank ? 0x70 : 0xFF;
      EXPECT_EQ(rewritten.Char(c, row), art.Char(c, row)) << c << "," << row;
      EXPECT_EQ(rewritten.Attr(c, row) & mask, art.Attr(c, row) & mask) << c << "," << row;
    }
  }
}

TEST(ClosingBox, LongestSettingsFitInsideTheFrame) {
  TextBuffer b;
  b.Decode("ClosingBoxScreen");
  const TextBuffer before = b;
  // The call line fills its space exactly: 7 columns for "┌ Call ", 19 for the name, 4 for " At "
  // and 14 for the number make 44, and the 45th stays blank before the border.
  WriteSettingsRows(b, std::string(kClosingBoxMaxBoardName, 'W'), "(999)-999-9999", "ZZZZZZZZZ");
  EXPECT_EQ(b.Text(kClosingBoxTextColumn, kClosingBoxCallRow, 45),
            "┌ Call WWWWWWWWWWWWWWWWWWW At [999]-999-9999 ");
  for (int row : {14, 15}) {
    // These are the frame's left and right columns. Comparing with the copy taken before the write
    // shows that they were not changed, and the next check that they hold the plain side piece.
    for (int c : {18, 65}) {
      EXPECT_EQ(b.Char(c, row), before.Char(c, row)) << "border at " << c << "," << row;
      EXPECT_EQ(b.Char(c, row), Code("║"));
    }
  }
}

// ---- Sound panel -------------------------------------------------------------------------------

TEST(SoundPanel, SlidersValueFieldsStateFieldAndTexts) {
  TextBuffer b;
  b.Decode("SoundPanelScreen");
  // The panel covers rows 27-32 over the full width, and the rows directly above and below must
  // not be written.
  for (int c = 1; c <= 80; ++c) {
    EXPECT_TRUE(b.Untouched(c, 26));
    EXPECT_TRUE(b.Untouched(c, 33));
    for (int row = 27; row <= 32; ++row) EXPECT_FALSE(b.Untouched(c, row)) << c << "," << row;
  }
  EXPECT_NE(b.Row(27).find("[ Sound Panel ]"), std::string::npos) << b.Row(27);
  EXPECT_EQ(b.Text(53, 28, 26), "[ Sound Is Currently [...]");
  for (auto [row, label] :
       {std::pair{29, "[ Volume Factor ]"}, std::pair{30, "[ Amplification ]"}}) {
    // Only the 29 columns left of the slider are searched, so the label cannot overlap it.
    const size_t at = b.Text(1, row, 29).find(label);
    EXPECT_NE(at, std::string::npos) << b.Row(row);
    EXPECT_EQ(b.Char(30, row), '[');
    // Each slider has 32 dots, in columns 31-62 between the brackets in 30 and 63. Both rows share
    // this layout, so one loop covers them.
    for (int c = 31; c <= 62; ++c) EXPECT_EQ(b.Char(c, row), 0xFA) << "slider dot " << c;
    EXPECT_EQ(b.Char(63, row), ']');
    EXPECT_EQ(b.Text(67, row, 5), "[...]");
  }
  EXPECT_NE(b.Row(31).find("[ S To Toggle Sound ]"), std::string::npos) << b.Row(31);
  EXPECT_NE(b.Row(31).find("[ ESCAPE To Return ]"), std::string::npos) << b.Row(31);
  EXPECT_NE(b.Row(32).find("[ UP/DOWN To Change Amplification ]"), std::string::npos) << b.Row(32);
  EXPECT_NE(b.Row(32).find("[ RIGHT/LEFT To Change Volume ]"), std::string::npos) << b.Row(32);
}

// ---- Exit screen -------------------------------------------------------------------------------

TEST(ExitScreen, LogoAboveAndACreditsFrameTheRisingLettersCanPass) {
  TextBuffer b;
  b.Decode("ExitScreen");
  int blocks = 0;
  for (int row = 1; row <= 15; ++row) {
    for (int c = 1; c <= 80; ++c) {
      // Block art is counted only inside rows 2-13 and columns 1-71. All other cells of rows 1-15
      // must be blank, which also keeps the logo clear of the frame that starts on row 16.
      if (row >= 2 && row <= 13 && c <= 71) {
        blocks += IsBlockArt(b.Char(c, row));
      } else {
        EXPECT_TRUE(b.Blank(c, row)) << "art outside the logo's place at " << c << "," << row;
      }
    }
  }
  EXPECT_GE(blocks, 200) << "no block-character logo on rows 2-13";
  for (int row = 17; row <= 18; ++row) {
    for (int c = 4; c <= 77; ++c) {
      // The path is columns 4-77 of rows 17 and 18, leaving three columns on each side for the
      // frame. Row 16 is not included, so the frame may run across there.
      EXPECT_TRUE(b.Blank(c, row)) << "frame crosses the credits' path at " << c << "," << row;
    }
  }
  for (int row = 16; row <= 18; ++row) {
    bool left = false, right = false;
    // One cell that is not blank within the outer three columns is enough on each side; the shape
    // of the frame is left open.
    for (int c = 1; c <= 3; ++c) left |= !b.Blank(c, row);
    for (int c = 78; c <= 80; ++c) right |= !b.Blank(c, row);
    EXPECT_TRUE(left && right) << "frame piece missing on row " << row;
  }
  for (int row = 19; row <= 25; ++row) {
    // The screen's art ends with row 18, and the rows under it must stay unwritten, not merely
    // look empty.
    for (int c = 1; c <= 80; ++c) EXPECT_TRUE(b.Untouched(c, row)) << c << "," << row;
  }
}

}  // namespace
}  // namespace assets
