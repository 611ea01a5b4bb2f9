#pragma once
// The field editor: one line of fixed length edited in place on the text screen, with an optional
// prompt and box, ending on Enter, Esc or one of the exit keys. Each edit is handed its settings as
// a FieldStyle value; the key that ended the last edit is left in FieldLastKey.

#include <cstdint>
#include <string>

#include "input/cursor_control.h"
#include "input/key_reader.h"
#include "input/key_set.h"
#include "screen/direct_video.h"

namespace pc {
class Machine;
}

namespace input {

// Field types: which characters an edit accepts. Any other number accepts none.
constexpr uint8_t kTextField = 1;         // printable characters 32..126
constexpr uint8_t kUpperCaseField = 2;    // as 1, with a..z upper-cased as they arrive
constexpr uint8_t kYesNoField = 3;        // 'Y' or 'N' (upper-cased), which also ends the edit
constexpr uint8_t kLetterField = 4;       // A..Z, a..z and space
constexpr uint8_t kNumberField = 5;       // digits, and '+' or '-' on position 1
constexpr uint8_t kNumberField6 = 6;      // as 5
constexpr uint8_t kDecimalField = 7;      // as 5, and one '.'
constexpr uint8_t kDigitField = 8;        // digits only
constexpr uint8_t kMaskedTextField = 11;  // as 1, shown as a row of character 15

// How an edit looks and ends. A default FieldStyle holds the editor's start-up values.
struct FieldStyle {
  uint8_t FieldFillChar = 250;  // small centred dot
  bool FieldEscAllowed = true;
  bool FieldBeep = true;
  bool FieldStartInsert = false;
  bool FieldCursorHome = false;
  bool FieldRightJustify = false;  // types above 4, at the end of the edit
  bool FieldClearOnFirstKey = false;
  KeySet FieldExitKeys{KeyEnter};
  uint8_t FieldForeground = 0, FieldBackground = 7;  // the entry points' field colours
  uint8_t PromptForeground = 15, PromptBackground = 0;
  uint8_t BoxForeground = 15, BoxBackground = 0;
};

class FieldEditor {
 public:
  // Start-up: ScreenRows from the console's text window.
  FieldEditor(pc::Machine& machine, KeyReader& keys, screen::DirectVideo& video);

  // The three entry points. Column and row are 1-based and are corrected by LayoutPromptAndBox; a
  // prompt beginning with '^' or '_' goes above or below the field when there is a box; box style
  // 0 draws no box. `value` receives the edited text unless the edit ended with Esc.
  // Each returns the key that ended the edit.
  KeyCode EditTextField(uint8_t column, uint8_t row, uint8_t maxLength, std::string prompt,
                        uint8_t boxStyle, std::string& value, const FieldStyle& style = {});
  KeyCode EditLetterField(uint8_t column, uint8_t row, uint8_t maxLength, std::string prompt,
                          uint8_t boxStyle, std::string& value, const FieldStyle& style = {});
  KeyCode EditNumberField(uint8_t column, uint8_t row, uint8_t maxLength, std::string prompt,
                          uint8_t boxStyle, std::string& value, const FieldStyle& style = {});

  // Draws the box and the prompt and moves (column, row) to the field's first cell.
  void LayoutPromptAndBox(uint8_t& column, uint8_t& row, uint8_t boxStyle, std::string prompt,
                          uint8_t maxLength, const FieldStyle& style = {});
  // The core edit of a field of type `fieldType` at (column, row), in `foreground` on
  // `background` rather than the style's field colours.
  KeyCode EditField(uint8_t column, uint8_t row, uint8_t maxLength, uint8_t foreground,
                    uint8_t background, uint8_t fieldType, std::string& value,
                    const FieldStyle& style = {});

  CursorControl& Cursor() { return cursor_; }

  KeyCode FieldLastKey = 0;
  uint8_t ScreenRows = 25;

 private:
  struct EditState;
  KeyCode RunEntryPoint(uint8_t column, uint8_t row, uint8_t maxLength, std::string prompt,
                        uint8_t boxStyle, uint8_t fieldType, std::string& value,
                        const FieldStyle& style);
  // Handles one key by the first matching row of the key table.
  void HandleKey(EditState& e, KeyCode k, std::string& value);
  // A key that moves the cursor or erases, acted on; false for any other key.
  bool MoveOrErase(EditState& e, KeyCode k);
  // A character, taken where the field's type allows it and beeped at where not; false for a key
  // that is no character.
  bool Type(EditState& e, KeyCode k, std::string& value);
  void Accept(EditState& e, KeyCode c);
  void Insert(EditState& e, KeyCode c);
  void Redisplay(const EditState& e);
  void PlaceCursor(const EditState& e);
  std::string ShownForm(const EditState& e, const std::string& text) const;
  void Beep(const EditState& e);

  pc::Machine& machine_;
  KeyReader& keys_;
  screen::DirectVideo& video_;
  CursorControl cursor_;
};

}  // namespace input
