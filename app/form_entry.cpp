/*
 * Holds one application's answers while they are typed on the chosen form. The caller clears the
 * answers, shows the form, may offer a handle, and then runs the edit loop, which works directly
 * on the stored strings. The loop ends with the cancel flag set or clear, and after a finished
 * form the answers are converted for the file.
 */
#include "app/form_entry.h"

namespace app {

namespace {

constexpr uint32_t kOldPageBytes = 4000;  // rows 27-51 cleared before a form is decoded
constexpr int kOldPageRow = 27;

}  // namespace

const input::FieldStyle& FormFieldStyle() {
  static const input::FieldStyle style{
      .FieldFillChar = ' ',
      .FieldEscAllowed = true,
      .FieldBeep = false,
      .FieldExitKeys = {input::KeyEnter, input::KeyCtrlS, input::KeyEsc, input::KeyF10,
                        input::KeyUp, input::KeyDown},
      .FieldForeground = 3,
      .FieldBackground = 0,
  };
  return style;
}

FormEntry::FormEntry(Services& services) : m_(services) {}

void FormEntry::ClearAnswers() {
  for (std::string& answer : state_.AnswerTable) answer.clear();
  state_.CurrentField = 1;
}

void FormEntry::ShowForm(Position position, bool withSoundHint) {
  m_.machine.Mem().Fill(TextRowAddress(kOldPageRow), kOldPageBytes, 0);
  m_.transitions.SlideOut();
  DecodeScreen(m_.machine.Mem(), m_.resources.FormScreens[position - 1]);
  if (withSoundHint) DecodeScreen(m_.machine.Mem(), m_.resources.SoundHintScreen);
  m_.transitions.SlideIn();
}

void FormEntry::OfferHandle(Position position, std::string_view alias) {
  // Has to follow ClearAnswers, which would wipe it, and precede the editing; a 50-character alias
  // in a 43-character field keeps its first 43.
  state_.AnswerTable[0] = std::string(alias.substr(0, FieldLayout(position, 1).FieldMaxLength));
}

void FormEntry::RunFormEntry(Position position, const std::function<void()>& openSoundPanel) {
  state_.FormCancelled = false;
  uint8_t& field = state_.CurrentField;
  field = 1;
  for (;;) {
    const FieldPlace place = FieldLayout(position, field);
    // A reference into the table, so what is typed stays there when the user moves to another
    // field and back.
    std::string& answer = state_.AnswerTable[field - 1];
    const input::KeyCode key =
        field == kAgeSlot
            ? m_.editor.EditNumberField(place.FieldColumn, place.FieldRow, place.FieldMaxLength, "",
                                        0, answer, FormFieldStyle())
            : m_.editor.EditTextField(place.FieldColumn, place.FieldRow, place.FieldMaxLength, "",
                                      0, answer, FormFieldStyle());
    switch (key) {
      case input::KeyUp:
        // Slots run from 1 to 15, so Up on 1 goes to 15 and Down on 15 goes to 1.
        field = field == 1 ? kSlotCount : field - 1;
        break;
      case input::KeyEnter:
      case input::KeyDown:
        field = field == kSlotCount ? 1 : field + 1;
        break;
      default:
        break;
    }
    if (key == input::KeyCtrlS) {
      // The field number is unchanged, so editing resumes in the same field; the test matters
      // because calling an empty std::function throws.
      if (openSoundPanel) openSoundPanel();
    } else if (key == input::KeyEsc) {
      m_.transitions.SlideOut();
      state_.FormCancelled = true;
      return;
    }
    // Unlike Esc, F10 leaves the form on screen and the cancel flag false.
    if (key == input::KeyF10) return;
  }
}

const AnswerSlots& FormEntry::WriteAnswers() {
  for (std::string& answer : state_.AnswerTable) answer = WrittenAnswer(answer);
  return state_.AnswerTable;
}

}  // namespace app
