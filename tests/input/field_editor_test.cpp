// The field editor's core: keys, field types, modes, storing, the final display and the cursor.

#include "input/field_editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "input_rig.h"

namespace {

using input::FieldEditor;
using input::KeyCode;
using input_test::CursorSeen;
using input_test::InputRig;

// Both count from 1, as the rig's column and row arguments do, so the first cell of the field is
// column 10 of row 5.
constexpr int kX = 10, kY = 5;  // where every case's field lies

// One row of a test table, filled by position. The members without a default must be given; the
// last three can be dropped from the end only, so a case that lists positions has to write its
// beep count too, even when that is 0.
struct EditCase {
  const char* what;
  uint8_t type;
  uint8_t maxLength;
  std::string value;
  std::function<void(input::FieldStyle&)> setup;
  std::string keys;    // see InputRig::Script
  std::string stored;  // the caller's value afterwards
  // The code that ended the edit, compared with FieldLastKey: 13 for Enter, 27 for Esc, 89 and 78
  // for 'Y' and 'N', 196 for F10, 200 for Up.
  KeyCode lastKey;
  // Its length decides how many cells are compared, so it can reach past the field: after Esc on
  // "abcdef" in a 3-cell field, six cells are checked.
  std::string shown;  // the field's cells after the edit
  // Counts speaker changes to 500 Hz; the change back to 0 that ends a beep is not counted. With
  // no figure given, the case demands silence.
  int beeps = 0;
  std::vector<int> positions = {};      // cursor position in the field at each <look>, 1-based
  std::vector<std::string> texts = {};  // field cells at each <look>, when given
};

// Plays one case on a rig of its own, so no mode, key or screen content carries over between
// cases. Style and script must both be in place before EditField, because that call returns only
// once the edit has ended.
void Run(const EditCase& c) {
  SCOPED_TRACE(c.what);
  InputRig rig;
  rig.style.FieldFillChar = '.';
  // A case that writes {} for setup leaves an empty std::function, which tests false here; calling
  // it would throw std::bad_function_call.
  if (c.setup) c.setup(rig.style);
  rig.Watch(kX, kY, c.maxLength);
  rig.Script(c.keys);
  // The editor writes its result through this variable, and the case itself is const.
  std::string value = c.value;
  rig.editor.EditField(kX, kY, c.maxLength, 0, 7, c.type, value, rig.style);
  // Catches an edit that stops on an earlier key than intended. Without it, the keys left over
  // could go unnoticed whenever value and display happen to match.
  EXPECT_EQ(rig.StepsLeft(), 0u) << "the edit ended before the script did";
  EXPECT_EQ(value, c.stored);
  EXPECT_EQ(rig.editor.FieldLastKey, c.lastKey);
  EXPECT_EQ(rig.TextAt(kX, kY, static_cast<int>(c.shown.size())), c.shown);
  for (int i = 0; i < static_cast<int>(c.shown.size()); ++i) {
    // The attribute holds the background in the high four bits and the foreground in the low four:
    // the 0 and 7 passed to EditField give 7 * 16 + 0 = 0x70. Fill cells and masked cells must
    // carry it as well.
    EXPECT_EQ(rig.AttrAt(kX + i, kY), 0x70) << "cell " << i;
  }
  EXPECT_EQ(rig.TonesAt(500), c.beeps);
  // Fatal, because the loop below indexes looks by the size of positions. It also means that a
  // script with a <look> must list a position for it, even if only the text is of interest.
  ASSERT_EQ(rig.looks.size(), c.positions.size());
  for (size_t i = 0; i < c.positions.size(); ++i) {
    // Turns a screen column into a position in the field: column 12 is 12 - 10 + 1 = 3.
    EXPECT_EQ(rig.looks[i].cursor.column - kX + 1, c.positions[i]) << "look " << i;
    EXPECT_EQ(rig.looks[i].cursor.row, kY) << "look " << i;
    // texts may be shorter than positions, in which case the later looks check the cursor only.
    if (i < c.texts.size()) {
      EXPECT_EQ(rig.looks[i].text, c.texts[i]) << "look " << i;
    }
  }
}

// A fatal assertion returns from Run alone, so the remaining cases still run.
void RunAll(const std::vector<EditCase>& cases) {
  for (const EditCase& c : cases) Run(c);
}

// Builds a setup for cases that begin in insert mode; the style's own default is overwrite.
auto Insert() {
  return [](input::FieldStyle& e) { e.FieldStartInsert = true; };
}

// The cursor can stand one past the value but not beyond the last cell, and that limit holds for
// the start, Right and End alike. "ab" in 5 cells therefore starts on 3, and "abc" in 3 cells also
// starts on 3, on the 'c' itself. Mouse movement to the left or right follows the arrow keys,
// while a mouse button counts as a refused key and beeps.
TEST(FieldEditorKeys, CursorMovement) {
  RunAll({
      {"empty value: fill shown, cursor on the first cell",
       1,
       3,
       "",
       {},
       "<look><Enter>",
       "",
       13,
       "...",
       0,
       {1},
       {"..."}},
      {"full value: cursor starts on the last character",
       1,
       3,
       "abc",
       {},
       "<look><Enter>",
       "abc",
       13,
       "abc",
       0,
       {3}},
      {"short value: cursor starts after it",
       1,
       5,
       "ab",
       {},
       "<look><Enter>",
       "ab",
       13,
       "ab...",
       0,
       {3}},
      {"Right after the last character does nothing",
       1,
       5,
       "ab",
       {},
       "<Right><look><Enter>",
       "ab",
       13,
       "ab...",
       0,
       {3}},
      {"Right never passes the last cell",
       1,
       3,
       "abc",
       {},
       "<Home><Right><Right><Right><Right><look><Enter>",
       "abc",
       13,
       "abc",
       0,
       {3}},
      {"Left stops on position 1",
       1,
       5,
       "ab",
       {},
       "<Left><Left><Left><look><Enter>",
       "ab",
       13,
       "ab...",
       0,
       {1}},
      {"Home, then End after the value",
       1,
       5,
       "ab",
       {},
       "<Home><look><End><look><Enter>",
       "ab",
       13,
       "ab...",
       0,
       {1, 3}},
      {"End on the last cell stays there",
       1,
       3,
       "abc",
       {},
       "<End><look><Home><End><look><Enter>",
       "abc",
       13,
       "abc",
       0,
       {3, 3}},
      {"cursor home setting: starts on position 1",
       1,
       5,
       "abc",
       [](input::FieldStyle& e) { e.FieldCursorHome = true; },
       "<look>x<Enter>",
       "xbc",
       13,
       "xbc..",
       0,
       {1}},
      {"mouse up and down do nothing; left and right move",
       1,
       5,
       "abc",
       {},
       "<mouse:Up><mouse:Down><look><mouse:Left><look><mouse:Right><look><Enter>",
       "abc",
       13,
       "abc..",
       0,
       {4, 3, 4}},
      {"mouse buttons are refused",
       1,
       5,
       "abc",
       {},
       "<mouse:LeftButton><mouse:RightButton><Enter>",
       "abc",
       13,
       "abc..",
       2},
      {"character 130 typed on the keypad moves left like the mouse",
       1,
       5,
       "abc",
       {},
       "\x82<look><Enter>",
       "abc",
       13,
       "abc..",
       0,
       {3}},
  });
}

// In a full field the cursor rests on the last character, which explains several results. Typing
// "abcd" into 3 cells gives "abd", since 'd' overwrites 'c'; Backspace on "abc" removes the 'b'
// before the cursor and leaves "ac" with the cursor on 2. In insert mode a full field drops the
// key silently, unlike a refused character. In the Ins case, X is inserted to give "Xabcd", then Y
// overwrites 'a' to give "XYbcd".
TEST(FieldEditorKeys, TypingInBothModes) {
  RunAll({
      {"overwrite into a full field replaces the last character",
       1,
       3,
       "abc",
       {},
       "z<look>y<look><Enter>",
       "aby",
       13,
       "aby",
       0,
       {3, 3},
       {"abz", "aby"}},
      {"insert into a full field drops the key without a beep",
       1,
       3,
       "abc",
       Insert(),
       "z<look><Enter>",
       "abc",
       13,
       "abc",
       0,
       {3},
       {"abc"}},
      {"overwrite in the middle",
       1,
       5,
       "abcd",
       {},
       "<Home>XY<look><Enter>",
       "XYcd",
       13,
       "XYcd.",
       0,
       {3}},
      {"insert in the middle until full",
       1,
       5,
       "abcd",
       Insert(),
       "<Home>X<look>Y<Enter>",
       "Xabcd",
       13,
       "Xabcd",
       0,
       {2}},
      {"typing on the last cell keeps the cursor there",
       1,
       3,
       "",
       {},
       "abcd<look><Enter>",
       "abd",
       13,
       "abd",
       0,
       {3}},
      {"Ins switches mode for this edit",
       1,
       5,
       "abcd",
       {},
       "<Home><Ins>X<Ins>Y<Enter>",
       "XYbcd",
       13,
       "XYbcd"},
      {"Del removes the character under the cursor",
       1,
       5,
       "abcd",
       {},
       "<Home><Right><Del><look><Enter>",
       "acd",
       13,
       "acd..",
       0,
       {2}},
      {"Del after the last character and Backspace on position 1 do nothing",
       1,
       5,
       "ab",
       {},
       "<Del><Home><Backspace><look><Enter>",
       "ab",
       13,
       "ab...",
       0,
       {1}},
      {"Backspace on the last character of a full field removes the one before",
       1,
       3,
       "abc",
       {},
       "<Backspace><look><Enter>",
       "ac",
       13,
       "ac.",
       0,
       {2}},
      {"Alt-D empties the field and goes to position 1",
       1,
       5,
       "abc",
       {},
       "<Alt-D><look>x<Enter>",
       "x",
       13,
       "x....",
       0,
       {1},
       {"....."}},
      {"character 160 typed on the keypad clears like Alt-D",
       1,
       5,
       "abc",
       {},
       "\xA0<look><Enter>",
       "",
       13,
       ".....",
       0,
       {1}},
      {"a value longer than the field is cut when stored",
       1,
       3,
       "abcdef",
       {},
       "<Enter>",
       "abc",
       13,
       "abc"},
  });
}

// Each refused key costs exactly one beep, so the expected count equals the number of keys before
// Enter: 8 in the first case, and 6 for "a1 N.+" with its space included. The types 9 and 0 show
// that a type without a rule of its own refuses letters and digits, 'N' and 'Y' among them, yet
// still ends on Enter.
TEST(FieldEditorKeys, RefusedKeysBeep) {
  RunAll({
      {"control characters, 127, function and paging keys",
       1,
       5,
       "ab",
       {},
       "<Tab>\x01\x7f<F1><PgUp><PgDn><Shift-Tab><Ctrl-Left><Enter>",
       "ab",
       13,
       "ab...",
       8},
      {"beep off: refused keys are silent", 1, 5, "ab",
       [](input::FieldStyle& e) { e.FieldBeep = false; }, "<Tab><F1>\x7f<Enter>", "ab", 13,
       "ab..."},
      {"an unknown field type accepts nothing", 9, 5, "", {}, "a1 N.+<Enter>", "", 13, ".....", 6},
      {"type 0 accepts nothing either", 0, 5, "", {}, "aY<Enter>", "", 13, ".....", 2},
  });
}

TEST(FieldEditorKeys, BeepIs500HertzFor50Milliseconds) {
  InputRig rig;
  rig.Script("<F1><Enter>");
  std::string value;
  rig.editor.EditField(kX, kY, 5, 0, 7, 1, value, rig.style);
  const auto tones = rig.TakeTones();
  // Two changes make up one beep, speaker on and speaker off. The assertion is fatal because both
  // entries are indexed below.
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_EQ(tones[0].frequency, 500u);
  EXPECT_EQ(tones[1].frequency, 0u);
  EXPECT_EQ(tones[1].at - tones[0].at, 50 * pc::kMillisecond);
}

// The beep counts tell which characters were turned away. For type 5, "-" is taken on position 1,
// then "-", ".", "a" and the space are refused, which makes 4 beeps, and "12" completes "-12".
// Insert mode is needed for the "+12" case, as overwriting would replace the '1'. Type 11 masks
// the display only: the cells show character 0x0F while the caller receives the plain "abc".
TEST(FieldEditorTypes, AcceptedCharacters) {
  RunAll({
      {"type 1 takes every printable character",
       1,
       20,
       "",
       {},
       "aZ09 !~+-./:@[`{<Enter>",
       "aZ09 !~+-./:@[`{",
       13,
       "aZ09 !~+-./:@[`{...."},
      {"type 2 upper-cases letters as they arrive",
       2,
       6,
       "",
       {},
       "ab1!yn<Enter>",
       "AB1!YN",
       13,
       "AB1!YN"},
      {"type 4: letters and space only",
       4,
       6,
       "",
       {},
       "ab 1.-!YN<Enter>",
       "ab YN",
       13,
       "ab YN.",
       4},
      {"type 5: a sign on position 1 only",
       5,
       5,
       "",
       {},
       "-<look>-.a 12<Enter>",
       "-12",
       13,
       "-12..",
       4,
       {2}},
      {"type 5: '+' on position 1 in insert mode", 5, 5, "12", Insert(), "<Home>+<Enter>", "+12",
       13, "+12.."},
      {"type 5: 'N' and 'Y' are refused", 5, 5, "", {}, "NYny<Enter>", "", 13, ".....", 4},
      {"type 6 is type 5", 6, 5, "", {}, "+5-<Enter>", "+5", 13, "+5...", 1},
      {"type 7: one '.'", 7, 5, "", {}, "1.5.<Enter>", "1.5", 13, "1.5..", 1},
      {"type 7: a sign only on position 1", 7, 5, "", {}, "-1-<Enter>", "-1", 13, "-1...", 1},
      {"type 8: digits only", 8, 5, "", {}, "+-.a42<Enter>", "42", 13, "42...", 4},
      {"type 11 is shown masked while editing and at the end",
       11,
       5,
       "ab",
       {},
       "<look>c<look><Enter>",
       "abc",
       13,
       "\x0f\x0f\x0f..",
       0,
       {3, 4},
       {"\x0f\x0f...", "\x0f\x0f\x0f.."}},
  });
}

// The answer key ends the edit by itself, with no Enter, and the last key is the upper-case code
// even for a lower-case letter. Last key and stored value can differ: in insert mode a full field
// holding "N" refuses the insertion of 'y', so "N" is stored while FieldLastKey is 89. A caller
// that wants the field's content has to read the value, not the key.
TEST(FieldEditorTypes, YesNoField) {
  // Adds to the default set, so Enter stays an exit key beside Esc.
  const auto exitOnEsc = [](input::FieldStyle& e) { e.FieldExitKeys.Add(27); };
  RunAll({
      {"'y' is upper-cased, inserted and ends the edit", 3, 1, "", {}, "y", "Y", 89, "Y"},
      {"'n' likewise", 3, 1, "", {}, "n", "N", 78, "N"},
      {"other keys are refused", 3, 1, "", {}, "a1 .y", "Y", 89, "Y", 4},
      {"overwrite replaces the old answer", 3, 1, "N", {}, "Y", "Y", 89, "Y"},
      {"insert into a full field: not inserted, yet ends and stores", 3, 1, "N", Insert(), "y", "N",
       89, "N"},
      {"Enter also ends it", 3, 1, "N", {}, "<Enter>", "N", 13, "N"},
      {"a longer field keeps text around the answer", 3, 3, "Y", Insert(), "<Home>n", "NY", 78,
       "NY."},
      {"an Esc exit key still cancels", 3, 1, "N", exitOnEsc, "<Esc>", "N", 27, "N"},
  });
}

// For type 2 the typed 'q' (113) has become 'Q' (81) by the time the exit keys are looked up, so
// it ends the edit and is not added to the text, leaving "A". For type 1 it remains 113, misses
// the set and is stored as a letter.
TEST(FieldEditorTypes, UpperCasingHappensBeforeTheExitKeyTest) {
  RunAll({
      {"type 2 sees 'q' as the exit key 'Q'", 2, 5, "",
       [](input::FieldStyle& e) { e.FieldExitKeys.Add('Q'); }, "aq", "A", 'Q', "A...."},
      {"type 1 does not", 1, 5, "", [](input::FieldStyle& e) { e.FieldExitKeys.Add('Q'); },
       "aq<Enter>", "aq", 13, "aq..."},
  });
}

TEST(FieldEditorEnding, ExitKeysEscAndEnter) {
  // Replaces the whole exit set rather than adding to it, so Enter is an exit key only where 13 is
  // listed.
  const auto only = [](std::initializer_list<KeyCode> keys, bool escAllowed = true,
                       bool beep = true) {
    // The captured initializer_list refers to its elements and does not own them. They live until
    // the end of the RunAll statement in which the list is written, so call this helper inside the
    // table and do not keep its result for later.
    return [=](input::FieldStyle& e) {
      e.FieldExitKeys = input::KeySet(keys);
      e.FieldEscAllowed = escAllowed;
      e.FieldBeep = beep;
    };
  };
  // Esc is looked up as an exit key before the question whether it is allowed matters; either one
  // is enough to end the edit, and neither stores. Where both fail, Esc is a refused key and
  // editing goes on, so "<Esc>x" turns "abc" into "abcx". Enter stores with or without being in
  // the set. Leaving with Esc does not cut an overlong value: "abcdef" is drawn over six cells of
  // a 3-cell field, whereas Enter would store "abc".
  RunAll({
      {"Esc allowed: ends without storing; the field shows the old value",
       1,
       5,
       "abc",
       {},
       "<Home>x<Esc>",
       "abc",
       27,
       "abc.."},
      {"Esc as an exit key ends without storing even when not allowed", 1, 5, "abc",
       only({13, 27}, false), "x<Esc>", "abc", 27, "abc.."},
      {"Esc neither an exit key nor allowed: beep and go on", 1, 5, "abc", only({13}, false),
       "<Esc>x<Enter>", "abcx", 13, "abcx.", 1},
      {"... silently with the beep off", 1, 5, "abc", only({13}, false, false), "<Esc>x<Enter>",
       "abcx", 13, "abcx."},
      {"Enter ends and stores although not an exit key", 1, 5, "", only({196}), "x<Enter>", "x", 13,
       "x...."},
      {"an exit key ends and stores", 1, 5, "", only({196}), "x<F10>", "x", 196, "x...."},
      {"arrow keys as exit keys", 1, 5, "", only({13, 200, 208}), "x<Up>", "x", 200, "x...."},
      {"Esc with a value longer than the field shows it whole",
       1,
       3,
       "abcdef",
       {},
       "<Esc>",
       "abcdef",
       27,
       "abcdef"},
  });
}

// Only the very first key can clear, whatever becomes of that key. In the letters-only field the
// '1' is refused, and the 'x' after it is appended to give "abcx". Upper-case 'N' is an exception
// among accepted characters: it is added to the old value, while lower-case 'y' replaces it.
TEST(FieldEditorEnding, ClearOnFirstKey) {
  const auto clear = [](input::FieldStyle& e) { e.FieldClearOnFirstKey = true; };
  RunAll({
      {"an accepted first key replaces the value", 1, 10, "abc", clear, "x<Enter>", "x", 13,
       "x........."},
      {"a first key that moves the cursor keeps it", 1, 10, "abc", clear, "<Right>x<Enter>", "abcx",
       13, "abcx......"},
      {"a refused first key also uses up the first key", 4, 10, "abc", clear, "1x<Enter>", "abcx",
       13, "abcx......", 1},
      {"'N' as the first key is inserted without clearing", 1, 10, "abc", clear, "N<Enter>", "abcN",
       13, "abcN......"},
      {"lower-case 'y' is an ordinary letter and clears", 1, 10, "abc", clear, "y<Enter>", "y", 13,
       "y........."},
      {"in a number field a digit clears", 5, 5, "42", clear, "7<Enter>", "7", 13, "7...."},
  });
}

// Alignment affects the final drawing alone. The stored value gets no padding, and the looks taken
// during the edit show the text at the left. "42" in 5 cells ends with 5 - 2 = 3 fill cells in
// front. It applies to types above 4 except 11, which is treated as type 1, and it is done after
// Esc too, with the old value.
TEST(FieldEditorEnding, RightJustification) {
  const auto right = [](input::FieldStyle& e) { e.FieldRightJustify = true; };
  RunAll({
      {"type 5 ends right-aligned", 5, 5, "42", right, "<Enter>", "42", 13, "...42"},
      {"while editing it stays left-aligned",
       5,
       5,
       "4",
       right,
       "<look>2<look><Enter>",
       "42",
       13,
       "...42",
       0,
       {2, 3},
       {"4....", "42..."}},
      {"type 8 too", 8, 5, "7", right, "<Enter>", "7", 13, "....7"},
      {"after Esc the old value, right-aligned", 5, 5, "42", right, "9<Esc>", "42", 27, "...42"},
      {"a full value fills the field", 5, 3, "123", right, "<Enter>", "123", 13, "123"},
      {"type 1 is not aligned", 1, 5, "42", right, "<Enter>", "42", 13, "42..."},
      {"type 4 is not aligned", 4, 5, "ab", right, "<Enter>", "ab", 13, "ab..."},
      {"type 11 counts as type 1 and is not aligned", 11, 5, "42", right, "<Enter>", "42", 13,
       "\x0f\x0f..."},
      {"an unknown type above 4 is aligned", 9, 5, "ab", right, "<Enter>", "ab", 13, "...ab"},
  });
}

// Pins the defaults that the other cases build on: Enter as the sole exit key, beep on, Esc
// allowed and overwrite mode. Run replaces the fill character 250 with '.' to keep the expected
// strings readable.
TEST(FieldEditorSettings, StartUpValues) {
  InputRig rig;
  const input::FieldStyle e;
  EXPECT_EQ(e.FieldFillChar, 250);
  EXPECT_TRUE(e.FieldEscAllowed);
  EXPECT_TRUE(e.FieldBeep);
  EXPECT_FALSE(e.FieldStartInsert);
  EXPECT_FALSE(e.FieldCursorHome);
  EXPECT_FALSE(e.FieldRightJustify);
  EXPECT_FALSE(e.FieldClearOnFirstKey);
  EXPECT_EQ(e.FieldExitKeys, input::KeySet{13});
  EXPECT_EQ(e.FieldForeground, 0);
  EXPECT_EQ(e.FieldBackground, 7);
  EXPECT_EQ(e.PromptForeground, 15);
  EXPECT_EQ(e.PromptBackground, 0);
  EXPECT_EQ(e.BoxForeground, 15);
  EXPECT_EQ(e.BoxBackground, 0);
  // No edit has run on this rig yet, so there is no last key.
  EXPECT_EQ(rig.editor.FieldLastKey, 0);
  EXPECT_EQ(rig.editor.ScreenRows, 25);
}

TEST(FieldEditorSettings, ScreenRowsComesFromTheConsoleWindow) {
  pc::VirtualClock clock;
  pc::Machine machine(clock);
  // WindowBottom counts from 0, so 42 means 43 rows. It is set before the editor is constructed.
  machine.Con().WindowBottom = 42;
  screen::DirectVideo video(machine);
  input::KeyReader keys(machine);
  FieldEditor editor(machine, keys, video);
  EXPECT_EQ(editor.ScreenRows, 43);
}

// Needs two edits on one editor, which Run cannot give since it makes a new rig each time. Had
// insert mode survived the first edit, the second would yield "xabc" instead of "xbc".
TEST(FieldEditorSettings, InsModeBelongsToOneEdit) {
  InputRig rig;
  rig.Script("<Ins><Enter>");
  std::string value;
  rig.editor.EditTextField(10, 5, 5, "", 0, value, rig.style);
  rig.Script("<Home>x<Enter>");
  value = "abc";
  rig.editor.EditTextField(10, 5, 5, "", 0, value, rig.style);
  EXPECT_EQ(value, "xbc");  // overwrite again
}

// The cursor: shapes for the modes, and the cursor as it was given back at the end.
TEST(FieldEditorCursor, ShapesAndRestore) {
  struct Case {
    const char* what;
    uint8_t videoMode;
    uint8_t type;
    bool startInsert;
    CursorSeen before;  // as set with the BIOS before the edit
    std::string keys;
    // Start and end scan line of the cursor. A script's <look> count must equal the number of
    // pairs.
    std::vector<std::pair<uint8_t, uint8_t>> shapes;  // at each <look>
    CursorSeen after;
  };
  const Case cases[] = {
      {"colour, overwrite first",
       3,
       1,
       false,
       {20, 10, 6, 7},
       "<look><Ins><look><Ins><look><Enter>",
       {{6, 7}, {4, 7}, {6, 7}},
       {20, 10, 6, 7}},
      {"colour, insert first",
       3,
       1,
       true,
       {1, 1, 0, 7},
       "<look><Ins><look><Enter>",
       {{4, 7}, {6, 7}},
       {1, 1, 0, 7}},
      {"type 3: Ins does nothing",
       3,
       3,
       false,
       {3, 3, 6, 7},
       "<look><Ins><look>y",
       {{6, 7}, {6, 7}},
       {3, 3, 6, 7}},
      {"monochrome shapes",
       7,
       1,
       false,
       {5, 24, 11, 12},
       "<look><Ins><look><Enter>",
       {{12, 13}, {8, 13}},
       {5, 24, 11, 12}},
      {"a hidden cursor comes back visible as lines 0-0",
       3,
       1,
       false,
       {40, 20, 0x20, 0x00},
       "<Enter>",
       {},
       {40, 20, 0, 0}},
      {"only the low four bits of each line are kept",
       3,
       1,
       false,
       {2, 2, 0x1E, 0x3F},
       "<Esc>",
       {},
       {2, 2, 0x0E, 0x0F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InputRig rig({}, c.videoMode);
    rig.style.FieldStartInsert = c.startInsert;
    // Placed before the edit, so that the editor has a known position and shape to give back.
    rig.SetCursor(c.before.column, c.before.row, c.before.startLine, c.before.endLine);
    rig.Script(c.keys);
    std::string value;
    rig.editor.EditField(kX, kY, 5, 0, 7, c.type, value, rig.style);
    ASSERT_EQ(rig.looks.size(), c.shapes.size());
    for (size_t i = 0; i < c.shapes.size(); ++i) {
      EXPECT_EQ(rig.looks[i].cursor.startLine, c.shapes[i].first) << "look " << i;
      EXPECT_EQ(rig.looks[i].cursor.endLine, c.shapes[i].second) << "look " << i;
      // The value is empty and Ins types nothing, so the cursor stays on the first cell at each
      // look.
      EXPECT_EQ(rig.looks[i].cursor.column, kX) << "look " << i;
    }
    EXPECT_EQ(rig.Cursor(), c.after);
    // Asks the display hardware itself, besides the shape that the BIOS reports.
    EXPECT_FALSE(rig.machine.Video().CrtController().CursorDisabled());
  }
}

// Gives the two pages different cursors, so that reading the wrong one shows: page 0 would answer
// column 7, row 8.
TEST(FieldEditorCursor, CursorControlReadsTheActivePage) {
  InputRig rig;
  input::CursorControl& cursor = rig.editor.Cursor();
  // Page 1 active, its cursor elsewhere than page 0's.
  rig.SetCursor(7, 8, 6, 7);
  pc::Registers r;
  // BIOS video function 5 makes the page in AL, here 1, the active one.
  r.AX = 0x0501;
  rig.machine.Interrupt(0x10, r);
  // Clears what the previous call left in the registers before the next function is set up.
  r = {};
  r.SetAH(0x02);
  r.SetBH(1);
  r.DX = 0x0C21;  // row 12, column 33 (0-based)
  rig.machine.Interrupt(0x10, r);
  const input::CursorState seen = cursor.CursorRead();
  EXPECT_EQ(seen.column, 34);
  EXPECT_EQ(seen.row, 13);
}

// The three calls outside the window, with column 81, row 26 and column 0, must leave the cursor
// at 5, 6 rather than move it to the nearest edge. The window's left and top count from 0, so with
// 10 and 2 position 1, 1 lands on column 11, row 3.
TEST(FieldEditorCursor, GotoIsRelativeToTheWindowAndIgnoresPositionsOutside) {
  InputRig rig;
  input::CursorControl& cursor = rig.editor.Cursor();
  cursor.CursorGoto(5, 6);
  EXPECT_EQ(rig.Cursor().column, 5);
  EXPECT_EQ(rig.Cursor().row, 6);
  cursor.CursorGoto(81, 6);
  cursor.CursorGoto(5, 26);
  cursor.CursorGoto(0, 3);
  EXPECT_EQ(rig.Cursor().column, 5);
  EXPECT_EQ(rig.Cursor().row, 6);
  rig.machine.Con().WindowLeft = 10;
  rig.machine.Con().WindowTop = 2;
  cursor.CursorGoto(1, 1);
  EXPECT_EQ(rig.Cursor().column, 11);
  EXPECT_EQ(rig.Cursor().row, 3);
}

TEST(FieldEditorCoordinates, CoreCorrectsColumnAndRow) {
  struct Case {
    int column, row, maxLength;
    // Where the field must really appear after the correction.
    int fieldColumn, fieldRow;
  };
  // A column outside 1 to 80 or a row outside 1 to 25 becomes 1, not the nearest edge. After that,
  // a field that would run past column 80 is moved left until it fits: length 5 at column 78 goes
  // to 80 - 5 + 1 = 76, and length 80 at column 30 goes to 1. Column 76 and row 25 are the last
  // values that stay as they are for length 5.
  const Case cases[] = {
      {0, 5, 5, 1, 5},   {81, 5, 5, 1, 5},  {200, 5, 5, 1, 5},  {78, 5, 5, 76, 5},
      {76, 5, 5, 76, 5}, {10, 0, 5, 10, 1}, {10, 26, 5, 10, 1}, {10, 25, 5, 10, 25},
      {1, 1, 80, 1, 1},  {30, 3, 80, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.column << "," << c.row << " len " << c.maxLength);
    InputRig rig;
    rig.style.FieldFillChar = '.';
    // Gives the cells around the field known content, on which the check of the left neighbour
    // depends.
    rig.FillScreen(' ', 0x07);
    rig.Watch(c.fieldColumn, c.fieldRow, 1);
    rig.Script("<look><Enter>");
    std::string value;
    rig.editor.EditField(static_cast<uint8_t>(c.column), static_cast<uint8_t>(c.row),
                         static_cast<uint8_t>(c.maxLength), 0, 7, 1, value, rig.style);
    EXPECT_EQ(rig.TextAt(c.fieldColumn, c.fieldRow, c.maxLength),
              std::string(static_cast<size_t>(c.maxLength), '.'));
    // A field drawn one cell too early would overwrite this blank. Column 1 has no left neighbour
    // on its row.
    if (c.fieldColumn > 1) {
      EXPECT_EQ(rig.CharAt(c.fieldColumn - 1, c.fieldRow), ' ');
    }
    ASSERT_EQ(rig.looks.size(), 1u);
    EXPECT_EQ(rig.looks[0].cursor.column, c.fieldColumn);
    EXPECT_EQ(rig.looks[0].cursor.row, c.fieldRow);
  }
}

}  // namespace
