#pragma once
// The abbreviation box after F10: asks for the applicant's abbreviation (up to three letters, three
// tries, then "ASS"), then shows the saving line with the file's name and the progress bar while
// the file is written.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/resources.h"
#include "app/services.h"
#include "input/field_editor.h"

namespace app {

struct AbbreviationState {
  std::string Abbreviation;  // survives into the next application of the run
  uint16_t AbbreviationAttempts = 0;
};

class AbbreviationBox {
 public:
  AbbreviationBox(Services& services);

  // A new menu cycle: three tries again.
  void ResetAttempts() { state_.AbbreviationAttempts = 0; }
  // Keeps the top rows for the closing box to give back, and decodes the box over them.
  void ShowAbbreviationBox();
  // The abbreviation, upper-cased, blanks and dots taken out; a single letter gets a "!".
  const std::string& AskAbbreviation();
  // "Saving Application [NAME]..." on the box.
  void ShowSavingLine(std::string_view fileName);
  // The progress bar: `cells` light-shade cells on the track.
  void ShowProgress(uint16_t cells);

  const AbbreviationState& State() const { return state_; }

 private:
  Services& m_;
  AbbreviationState state_;
};

// The abbreviation field's style: dot fill, light cyan on red, Enter only, no Esc, silent.
const input::FieldStyle& AbbreviationFieldStyle();

}  // namespace app
