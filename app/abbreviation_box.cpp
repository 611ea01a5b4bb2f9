/*
 * Turns what the applicant types into the start of the file's name, then reports the saving on the
 * same box. ShowAbbreviationBox comes first, because it saves the screen rows that the box covers.
 * AskAbbreviation edits the text kept in the state, where the tries are counted too, and the
 * saving line and progress bar are drawn after it.
 */
#include "app/abbreviation_box.h"

#include <algorithm>

#include "app/form_entry.h"
#include "app/text_case.h"

namespace app {

namespace {

constexpr uint8_t kBoxAttribute = 0x4B;  // light cyan on red, for the saving line
constexpr uint8_t kShadeCell = 0xB1;     // "▒"
constexpr uint16_t kMaxAttempts = 3;

void Erase(std::string& text, char c) {
  text.erase(std::remove(text.begin(), text.end(), c), text.end());
}

}  // namespace

const input::FieldStyle& AbbreviationFieldStyle() {
  // The form's style, silence included, with the box's own fill, colours and keys.
  static const input::FieldStyle style = [] {
    input::FieldStyle s = FormFieldStyle();
    s.FieldFillChar = '.';
    s.FieldExitKeys = {input::KeyEnter};
    s.FieldEscAllowed = false;
    s.FieldForeground = 11;
    // With the foreground this is the colour of kBoxAttribute: 4 * 16 + 11 = 75 = 0x4B.
    s.FieldBackground = 4;
    return s;
  }();
  return style;
}

AbbreviationBox::AbbreviationBox(Services& services) : m_(services) {}

void AbbreviationBox::ShowAbbreviationBox() {
  m_.console.TextAttr = kBoxAttribute;
  m_.transitions.SaveTopRows();
  DecodeScreen(m_.machine.Mem(), m_.resources.AbbreviationBoxScreen);
}

const std::string& AbbreviationBox::AskAbbreviation() {
  std::string& abbreviation = state_.Abbreviation;
  for (;;) {
    m_.editor.EditLetterField(place::kAbbreviationColumn, place::kAbbreviationRow,
                              place::kAbbreviationLength, "", 0, abbreviation,
                              AbbreviationFieldStyle());
    // Stripped before the empty test, so ".." uses up a try like an empty entry, while "a.b"
    // becomes "AB".
    Erase(abbreviation, ' ');
    Erase(abbreviation, '.');
    ++state_.AbbreviationAttempts;
    abbreviation = UpperCase(abbreviation);
    if (!abbreviation.empty() || state_.AbbreviationAttempts >= kMaxAttempts) break;
  }
  if (abbreviation.empty()) abbreviation = "ASS";
  m_.cursor.HideCursor();
  // "A" becomes "A!", one of the forms PositionOfFileName accepts.
  if (abbreviation.size() == 1) abbreviation += '!';
  return abbreviation;
}

void AbbreviationBox::ShowSavingLine(std::string_view fileName) {
  m_.cursor.SetCursorPos(place::kSavingColumn, place::kSavingRow);
  m_.console.Write("Saving Application [" + UpperCase(std::string(fileName)) + "]...");
}

void AbbreviationBox::ShowProgress(uint16_t cells) {
  m_.cursor.SetCursorPos(place::kSavingColumn, place::kProgressRow);
  // Drawn from the left end each time, so `cells` is the total so far, not an increment.
  m_.console.Write(std::string(cells, static_cast<char>(kShadeCell)));
}

}  // namespace app
