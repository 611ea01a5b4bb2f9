#pragma once
// Form entry: the chosen position's form slid in, and its fifteen answers edited in turn (Enter
// and Down to the next, Up to the previous, wrapping) until F10 finishes or Esc cancels; Ctrl-S
// opens the sound panel.

#include <cstdint>
#include <functional>
#include <string_view>

#include "app/application_file.h"
#include "app/positions.h"
#include "app/resources.h"
#include "app/services.h"
#include "input/field_editor.h"

namespace app {

struct FormState {
  uint8_t CurrentField = 1;
  AnswerSlots AnswerTable;
  bool FormCancelled = false;
};

class FormEntry {
 public:
  FormEntry(Services& services);

  // Empty answers, for a new application.
  void ClearAnswers();
  // Clears the old page and slides out the menu, decodes the form of `position` (with the hint
  // for Ctrl-S when there is sound) and slides it in.
  void ShowForm(Position position, bool withSoundHint);
  // The first answer (the Handle) as the board knows the caller, cut to the field.
  void OfferHandle(Position position, std::string_view alias);
  // Edits the fields until F10 or Esc; Esc slides the form out and sets FormCancelled.
  // `openSoundPanel` runs on Ctrl-S; empty when there is no sound.
  void RunFormEntry(Position position, const std::function<void()>& openSoundPanel);

  const FormState& State() const { return state_; }
  // The answers in their written form (WrittenAnswer), in place, as they go into the file.
  const AnswerSlots& WriteAnswers();

 private:
  Services& m_;
  FormState state_;
};

// The style of every form field: blank fill, cyan on black, silent, ending on the form's keys.
const input::FieldStyle& FormFieldStyle();

}  // namespace app
