/*
 * Edits one line of text in place on the screen. An entry point has LayoutPromptAndBox draw the
 * surroundings and find the first cell; EditField then copies the caller's string into an
 * EditState and loops, reading a key and passing it to HandleKey, until `done` is set. HandleKey
 * tries exit keys, then cursor and erase keys, then Esc and Enter, then characters, and the first
 * that claims the key wins. The caller's string changes only when the edit is accepted, so Esc
 * leaves it as it was.
 */
#include "input/field_editor.h"

#include <algorithm>

#include "pc/machine.h"

namespace input {

namespace {

constexpr uint32_t kBeepHz = 500;
constexpr uint32_t kBeepMs = 50;
constexpr uint8_t kMaskChar = 15;  // the sun-like glyph that hides a masked value
constexpr size_t kShortStringMax = 255;
constexpr size_t kPromptMax = 80;
constexpr int kColumns = 80;
constexpr int kRows = 25;

bool IsLetter(KeyCode k) { return (k >= 'A' && k <= 'Z') || (k >= 'a' && k <= 'z'); }
bool IsDigit(KeyCode k) { return k >= '0' && k <= '9'; }

// The printable characters other than letters, digits, '+', '-' and '.'.
bool IsPunctuation(KeyCode k) {
  // Space (32) is outside these ranges too; Type handles it together with the letters.
  return (k >= 33 && k <= 42) || k == 44 || k == 47 || (k >= 58 && k <= 64) ||
         (k >= 91 && k <= 96) || (k >= 123 && k <= 126);
}

// kDigitField is left out because this test also decides whether a sign may start the field; Type
// adds it back for digits.
bool IsNumberType(uint8_t t) {
  return t == kNumberField || t == kNumberField6 || t == kDecimalField;
}

}  // namespace

// The working state of one edit.
struct FieldEditor::EditState {
  explicit EditState(const FieldStyle& s) : style(s) {}
  // Refers to the caller's style without copying it, so the state must not outlive the EditField
  // call that made it.
  const FieldStyle& style;
  uint8_t x = 1, y = 1;  // the field's first cell
  uint8_t maxLength = 0;
  uint8_t attribute = 0;
  uint8_t type = kTextField;
  std::string work;  // the value being edited, at most maxLength characters
  int p = 1;         // cursor position, 1-based; work.size() + 1 is after the last character
  bool insert = false, masked = false, firstKey = true, done = false;
};

FieldEditor::FieldEditor(pc::Machine& machine, KeyReader& keys, screen::DirectVideo& video)
    : machine_(machine), keys_(keys), video_(video), cursor_(machine, video) {
  // A WindowBottom of 24 gives 25 rows. It is read once here, so a text window changed later does
  // not alter ScreenRows.
  ScreenRows = static_cast<uint8_t>(machine_.Con().WindowBottom + 1);
}

KeyCode FieldEditor::EditTextField(uint8_t column, uint8_t row, uint8_t maxLength,
                                   std::string prompt, uint8_t boxStyle, std::string& value,
                                   const FieldStyle& style) {
  return RunEntryPoint(column, row, maxLength, std::move(prompt), boxStyle, kTextField, value,
                       style);
}

KeyCode FieldEditor::EditLetterField(uint8_t column, uint8_t row, uint8_t maxLength,
                                     std::string prompt, uint8_t boxStyle, std::string& value,
                                     const FieldStyle& style) {
  return RunEntryPoint(column, row, maxLength, std::move(prompt), boxStyle, kLetterField, value,
                       style);
}

KeyCode FieldEditor::EditNumberField(uint8_t column, uint8_t row, uint8_t maxLength,
                                     std::string prompt, uint8_t boxStyle, std::string& value,
                                     const FieldStyle& style) {
  return RunEntryPoint(column, row, maxLength, std::move(prompt), boxStyle, kNumberField, value,
                       style);
}

KeyCode FieldEditor::RunEntryPoint(uint8_t column, uint8_t row, uint8_t maxLength,
                                   std::string prompt, uint8_t boxStyle, uint8_t fieldType,
                                   std::string& value, const FieldStyle& style) {
  // Column and row go in by reference and come back as the field's first cell, so this has to run
  // before EditField uses them.
  LayoutPromptAndBox(column, row, boxStyle, std::move(prompt), maxLength, style);
  return EditField(column, row, maxLength, style.FieldForeground, style.FieldBackground, fieldType,
                   value, style);
}

void FieldEditor::LayoutPromptAndBox(uint8_t& column, uint8_t& row, uint8_t boxStyle,
                                     std::string prompt, uint8_t maxLength,
                                     const FieldStyle& style) {
  // The cut comes before the marker is removed, so a marked prompt shows at most 79 characters.
  if (prompt.size() > kPromptMax) prompt.resize(kPromptMax);
  const bool box = boxStyle > 0;

  // With a box the field's row must leave room for the top edge. Byte arithmetic: row 0 with a
  // box wraps to 255 and is corrected like any other row off the screen.
  const uint8_t checkedRow = box ? static_cast<uint8_t>(row - 1) : row;
  // Row 1 with a box gives a checked row of 0 and becomes row 2, which leaves row 1 for the top
  // edge.
  if (checkedRow < 1 || checkedRow > ScreenRows) row = 2;
  if (column == 0) column = 2;

  enum class Place { Left, Above, Below } place = Place::Left;
  // A marker counts only with a box and with text after it; a lone '^', or one on an unboxed
  // field, is printed as part of the prompt.
  if (prompt.size() > 1 && box && (prompt[0] == '^' || prompt[0] == '_')) {
    place = prompt[0] == '^' ? Place::Above : Place::Below;
    prompt.erase(0, 1);
  }
  const int l = static_cast<int>(prompt.size());
  const int m = maxLength;
  // W counts a column for the right-hand box edge even without a box, so an unboxed field ends
  // by column 79.
  const int w = place == Place::Left ? m + l + 1 : (l > m ? l : m) + 1;
  int x = column;
  // Moves the field left rather than shortening it: maxLength 10 and a five-character prompt give
  // w = 16, so an unboxed start at column 70 becomes 65, with the prompt on 65-69 and the field on
  // 70-79. A width above 80 starts at column 1.
  if (x + w - 1 > kColumns) x = std::max(kColumns + 1 - w, 1);

  if (box) {
    video_.DrawBox(static_cast<int16_t>(x), static_cast<int16_t>(row - 1),
                   static_cast<int16_t>(x + w), static_cast<int16_t>(row + 1), style.BoxForeground,
                   style.BoxBackground, boxStyle);
  }
  if (l > 0) {
    const uint8_t attribute = screen::MakeAttribute(style.PromptForeground, style.PromptBackground);
    switch (place) {
      case Place::Left:
        video_.FastWrite(static_cast<uint8_t>(box ? x + 1 : x), row, attribute, prompt);
        break;
      case Place::Above:  // on the box's top edge, one column in from the corner
        video_.FastWrite(static_cast<uint8_t>(x + 1), static_cast<uint8_t>(row - 1), attribute,
                         prompt);
        break;
      case Place::Below:  // on the bottom edge, ending next to the corner
        // With x = 10, w = 11 and l = 5 the prompt covers columns 16-20, against the corner at 21.
        video_.FastWrite(static_cast<uint8_t>(x + w - l), static_cast<uint8_t>(row + 1), attribute,
                         prompt);
        break;
    }
  }
  if (place != Place::Left) {
    column = static_cast<uint8_t>(x + 1);
  } else {
    // With a box at x = 10 and l = 5, the edge is on 10, the prompt on 11-15 and the field starts
    // at 16.
    column = static_cast<uint8_t>(box ? x + l + 1 : x + l);
  }
}

KeyCode FieldEditor::EditField(uint8_t column, uint8_t row, uint8_t maxLength, uint8_t foreground,
                               uint8_t background, uint8_t fieldType, std::string& value,
                               const FieldStyle& style) {
  EditState e(style);
  e.maxLength = maxLength;
  e.attribute = screen::MakeAttribute(foreground, background);
  // The copy is cut to the field, so accepting a longer value without editing it stores the
  // shortened text.
  e.work = value.substr(0, maxLength);

  int x = column;
  if (x < 1 || x > kColumns) x = 1;
  // EditField can be called without LayoutPromptAndBox, so it checks the position itself:
  // maxLength 10 at column 75 would end at 84 and starts at 71 instead.
  if (x + maxLength - 1 > kColumns) x = std::max(kColumns + 1 - maxLength, 1);
  e.x = static_cast<uint8_t>(x);
  e.y = row < 1 || row > kRows ? 1 : row;

  const int length = static_cast<int>(e.work.size());
  if (style.FieldCursorHome) {
    e.p = 1;
  } else {
    e.p = length < maxLength ? length + 1 : maxLength;  // on the last character of a full field
  }
  e.insert = style.FieldStartInsert;
  e.masked = fieldType == kMaskedTextField;
  // Masking lives in its own flag so that Type can treat the field as plain text. It also keeps
  // type 11 from passing the `> kLetterField` test below, whose branch writes the value unmasked.
  e.type = e.masked ? kTextField : fieldType;

  // Must be read before the shape is changed, since this is what the end of the edit restores.
  const CursorState saved = cursor_.CursorRead();
  if (e.insert) {
    cursor_.CursorInsertShape();
  } else {
    cursor_.CursorOverwriteShape();
  }
  Redisplay(e);

  e.firstKey = true;
  KeyCode k = 0;
  while (!e.done) {
    k = keys_.ReadKeyCode();
    // Folding comes before HandleKey, so exit keys are compared with the capital, and the capital
    // is also what FieldLastKey and the caller get.
    if ((e.type == kUpperCaseField || e.type == kYesNoField) && k >= 'a' && k <= 'z') {
      k = static_cast<KeyCode>(k - 'a' + 'A');
    }
    HandleKey(e, k, value);
    // Cleared by whatever key comes first, a cursor key included, so FieldClearOnFirstKey applies
    // just to a character typed before anything else.
    e.firstKey = false;
  }
  FieldLastKey = k;

  // The caller's value as it now stands: stored, or unchanged after Esc.
  const std::string shown = value.substr(0, kShortStringMax);
  if (style.FieldRightJustify && e.type > kLetterField) {
    // The fill covers the whole field first and the value then goes over its right end: "42" in 8
    // cells from column 10 lands on columns 16-17.
    video_.FastWrite(e.x, e.y, e.attribute, screen::RepeatChar(maxLength, style.FieldFillChar));
    // A value longer than the field (left unstored by Esc) starts at the field's first cell.
    const size_t start = shown.size() < maxLength ? e.x + maxLength - shown.size() : e.x;
    video_.FastWrite(static_cast<uint8_t>(start), e.y, e.attribute, shown);
  } else {
    video_.FastWrite(e.x, e.y, e.attribute, ShownForm(e, shown));
  }
  cursor_.CursorGoto(saved.column, saved.row);
  cursor_.CursorSetShape(saved.startLine, saved.endLine);
  return k;
}

void FieldEditor::HandleKey(EditState& e, KeyCode k, std::string& value) {
  // Checked first, so a cursor key or letter in this set ends the edit and stores the value
  // instead of acting. Esc in the set ends it unstored even where FieldEscAllowed is false.
  if (e.style.FieldExitKeys.Contains(k)) {
    e.done = true;
    if (k != KeyEsc) value = e.work;
    return;
  }
  if (MoveOrErase(e, k)) return;
  if (k == KeyEsc) {
    if (e.style.FieldEscAllowed) {
      e.done = true;
    } else {
      Beep(e);
    }
    return;
  }
  // Reached when the style's exit keys leave Enter out; Enter still accepts the value.
  if (k == KeyEnter) {
    e.done = true;
    value = e.work;
    return;
  }
  if (Type(e, k, value)) return;
  // A field has one line: vertical pointer motion means nothing here.
  if (k != KeyMouseUp && k != KeyMouseDown) Beep(e);
}

bool FieldEditor::MoveOrErase(EditState& e, KeyCode k) {
  const int m = e.maxLength;
  const int length = static_cast<int>(e.work.size());
  if (k == KeyRight || k == KeyMouseRight) {
    // The cursor may stand one place after the text but not beyond the last cell: with 3
    // characters in 10 cells it stops at 4, with 10 characters at 10.
    if (e.p < m && e.p <= length) {
      ++e.p;
      PlaceCursor(e);
    }
  } else if (k == KeyLeft || k == KeyMouseLeft) {
    if (e.p > 1) {
      --e.p;
      PlaceCursor(e);
    }
  } else if (k == KeyHome) {
    e.p = 1;
    PlaceCursor(e);
  } else if (k == KeyEnd) {
    if (e.p < m) {
      e.p = length < m ? length + 1 : m;
      PlaceCursor(e);
    }
  } else if (k == KeyIns) {
    if (e.type != kYesNoField) {
      e.insert = !e.insert;
      if (e.insert) {
        cursor_.CursorInsertShape();
      } else {
        cursor_.CursorOverwriteShape();
      }
    }
  } else if (k == KeyDel) {
    // The cursor stays put and the rest closes up: "abc" with p = 2 becomes "ac".
    if (e.p <= length) {
      e.work.erase(static_cast<size_t>(e.p - 1), 1);
      Redisplay(e);
    }
  } else if (k == KeyBackspace) {
    // "abc" with p = 4 becomes "ab" with p = 3. The cursor moves first, so the index erased is
    // that of the character it steps onto.
    if (e.p > 1) {
      --e.p;
      e.work.erase(static_cast<size_t>(e.p - 1), 1);
      Redisplay(e);
    }
  } else if (k == KeyAltD) {  // also character 160 typed on the keypad
    e.work.clear();
    e.p = 1;
    Redisplay(e);
  } else {
    return false;
  }
  // True even when the key changed nothing, such as Left in the first cell, so HandleKey does not
  // beep at it.
  return true;
}

bool FieldEditor::Type(EditState& e, KeyCode k, std::string& value) {
  const uint8_t t = e.type;
  const bool text = t == kTextField || t == kUpperCaseField;
  bool takes = false;
  if (IsPunctuation(k)) {
    takes = text;
  } else if (k == '+' || k == '-') {
    takes = text || (IsNumberType(t) && e.p == 1);
  } else if (k == '.') {
    takes = text || (t == kDecimalField && e.work.find('.') == std::string::npos);
  } else if (IsDigit(k)) {
    takes = text || IsNumberType(t) || t == kDigitField;
  } else if (k == ' ' || (IsLetter(k) && k != 'N' && k != 'Y')) {
    // Capital N and Y have a branch of their own because a yes/no field takes them and no other
    // letter.
    takes = text || t == kLetterField;
  } else if (k == 'N' || k == 'Y') {
    if (t >= kTextField && t <= kLetterField) {
      Insert(e, k);  // never cleared first, so a yes/no answer keeps an old value around it
      if (t == kYesNoField) {
        e.done = true;
        value = e.work;
      }
    } else {
      Beep(e);
    }
    return true;
  } else {
    return false;
  }
  if (takes) {
    Accept(e, k);
  } else {
    Beep(e);
  }
  // A refused character counts as handled because it has already beeped; returning false would
  // make HandleKey beep a second time.
  return true;
}

void FieldEditor::Accept(EditState& e, KeyCode c) {
  // With clearing on and overwrite mode, '7' typed first over "100" gives "7", while Home and then
  // '7' gives "700".
  if (e.firstKey && e.style.FieldClearOnFirstKey) {
    e.work.clear();
    e.p = 1;
  }
  Insert(e, c);
}

void FieldEditor::Insert(EditState& e, KeyCode c) {
  const int m = e.maxLength;
  if (m == 0) return;  // no cell to type into
  // Type lets through codes 32 to 126 only, so the narrowing loses nothing.
  const char ch = static_cast<char>(c);
  if (e.insert) {
    if (static_cast<int>(e.work.size()) >= m) return;  // a full field drops the key silently
    e.work.insert(static_cast<size_t>(e.p - 1), 1, ch);
  } else {
    // Past the last character there is nothing to erase and the key is appended. Typing X into
    // "abc" at p = 2 gives "aXc" here and "aXbc" in insert mode.
    if (e.p <= static_cast<int>(e.work.size())) e.work.erase(static_cast<size_t>(e.p - 1), 1);
    e.work.insert(static_cast<size_t>(e.p - 1), 1, ch);
  }
  // The cursor stays on the last cell, so in a full field of 3 overwriting at p = 3 with d, then
  // e, gives "abd", then "abe".
  if (e.p < m) ++e.p;
  Redisplay(e);
}

std::string FieldEditor::ShownForm(const EditState& e, const std::string& text) const {
  const bool masked = e.masked;
  const uint8_t maxLength = e.maxLength;
  std::string shown =
      masked ? screen::RepeatChar(static_cast<uint8_t>(text.size()), kMaskChar) : text;
  // Pads but does not cut: text longer than maxLength comes back at its full length.
  if (shown.size() < maxLength)
    shown.append(maxLength - shown.size(), static_cast<char>(e.style.FieldFillChar));
  return shown;
}

void FieldEditor::Redisplay(const EditState& e) {
  // Writes the whole field, so a cell freed by an erase gets the fill character back.
  video_.FastWrite(e.x, e.y, e.attribute, ShownForm(e, e.work));
  PlaceCursor(e);
}

void FieldEditor::PlaceCursor(const EditState& e) {
  // With the first cell at column 16, p = 4 puts the cursor on column 19.
  cursor_.CursorGoto(static_cast<uint8_t>(e.x + e.p - 1), e.y);
}

void FieldEditor::Beep(const EditState& e) {
  if (!e.style.FieldBeep) return;
  pc::Console& console = machine_.Con();
  console.Sound(kBeepHz);
  // The delay between switching the tone on and off is what gives the beep its length.
  console.Delay(kBeepMs);
  console.NoSound();
}

}  // namespace input
