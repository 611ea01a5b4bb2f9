/*
 * Shows the last box of a save and reports whether the applicant left it with Esc. ShowClosingBox
 * decodes the stored screen, has one of two methods rewrite some of its rows, then prompts and
 * waits for a key. The session decides between the methods: if it gives a name the file was
 * received under, that name is shown, otherwise the board's number and logon. The top rows are
 * restored at the end, so they must have been saved before, as ShowAbbreviationBox does.
 */
#include "app/closing_box.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>

#include "app/text_case.h"
#include "assets/screens.h"

namespace app {

namespace {

constexpr uint8_t kEsc = 27;
constexpr uint8_t kClosingPromptAttribute = 0xCF;  // blinking bright white on red

struct ClosingBoxPiece {
  uint8_t attribute;
  std::string text;
};

// Clears a text row of the closing box between its borders and writes the pieces from its text
// column on.
void DrawClosingBoxRow(pc::Memory& memory, uint8_t row,
                       std::initializer_list<ClosingBoxPiece> pieces) {
  // The first and the last column are both cleared, hence the + 1.
  const std::string blank(assets::kClosingBoxClearLast - assets::kClosingBoxClearFirst + 1, ' ');
  screen::WriteStringAt(memory, assets::kClosingBoxClearFirst, row, assets::kClosingBoxFill, blank);
  uint8_t column = assets::kClosingBoxTextColumn;
  for (const ClosingBoxPiece& piece : pieces) {
    screen::WriteStringAt(memory, column, row, piece.attribute, piece.text);
    // The text has one byte for each screen cell, so its size is the number of columns taken:
    // after "\xDA" (1) and " Call " (6) the board's name starts 7 columns on.
    column = static_cast<uint8_t>(column + piece.text.size());
  }
}

}  // namespace

ClosingBox::ClosingBox(Services& services, const Settings& settings, const SessionPolicy& session)
    : m_(services), settings_(settings), session_(session) {}

bool ClosingBox::ShowClosingBox(std::string_view fileName) {
  pc::Console& console = m_.console;
  const std::optional<std::string> received = session_.ReceivedAs(fileName);
  DecodeScreen(m_.machine.Mem(), m_.resources.ClosingBoxScreen);
  if (received) {
    DrawClosingBoxReceived(*received);
  } else {
    DrawClosingBoxSettings();
  }
  m_.cursor.SetCursorPos(place::kSavingColumn, place::kClosingPromptRow);
  console.TextAttr = kClosingPromptAttribute;
  // Keys pressed while the file was being written must not answer the prompt before the applicant
  // has seen it.
  console.DiscardTypeAhead();
  console.Write(session_.ClosingPrompt());
  const uint8_t key = console.ReadKey();
  console.TextAttr = 0;
  m_.transitions.RestoreTopRows();
  // The top rows are back for either answer; Esc adds the slide-out and the result true.
  if (key != kEsc) return false;
  m_.transitions.SlideOut();
  return true;
}

void ClosingBox::DrawClosingBoxReceived(std::string_view fileName) {
  pc::Memory& memory = m_.machine.Mem();
  const uint8_t row = assets::kClosingBoxCallRow;
  DrawClosingBoxRow(memory, row,
                    {{assets::kClosingBoxTree, "\xDA"},
                     {assets::kClosingBoxText, " The Board Has Received Your Application"}});
  DrawClosingBoxRow(memory, static_cast<uint8_t>(row + 1),
                    {{assets::kClosingBoxTree, "\xC3"},
                     {assets::kClosingBoxText, " Saved As "},
                     {assets::kClosingBoxValue, UpperCase(std::string(fileName))}});
  DrawClosingBoxRow(memory, static_cast<uint8_t>(row + 2),
                    {{assets::kClosingBoxTree, "\xC0"},
                     {assets::kClosingBoxText, " No Upload Needed, Good Luck!"}});
  // With no pieces the row is only blanked, so nothing the decoded screen had there stays below
  // the message.
  DrawClosingBoxRow(memory, static_cast<uint8_t>(row + 3), {});
}

void ClosingBox::DrawClosingBoxSettings() {
  pc::Memory& memory = m_.machine.Mem();
  // Changed in a copy, because ClosingLines writes the setting as it stands: "(555)" becomes
  // "[555]" in the box only.
  std::string number = settings_.BoardDialNumber;
  std::replace(number.begin(), number.end(), '(', '[');
  std::replace(number.begin(), number.end(), ')', ']');
  DrawClosingBoxRow(memory, assets::kClosingBoxCallRow,
                    {{assets::kClosingBoxTree, "\xDA"},
                     {assets::kClosingBoxText, " Call "},
                     {assets::kClosingBoxValue, UpperCase(settings_.BoardName)},
                     {assets::kClosingBoxText, " At "},
                     {assets::kClosingBoxValue, number}});
  DrawClosingBoxRow(memory, assets::kClosingBoxLogonRow,
                    {{assets::kClosingBoxTree, "\xC3"},
                     {assets::kClosingBoxText, " Logon As "},
                     {assets::kClosingBoxValue, "\"GUEST\""},
                     {assets::kClosingBoxText, " w/password "},
                     {assets::kClosingBoxValue, "\"" + settings_.GuestPassword + "\""}});
}

}  // namespace app
