#pragma once
// The text of the application file, line by line: the title, the general section, the position
// section with its labels, and the upload instructions with the board's settings. CP437; the
// writer ends every line with CR LF.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/positions.h"
#include "app/settings.h"

namespace app {

using AnswerSlots = std::array<std::string, kSlotCount>;

// " QUORVELIN CODER SIGN-UP " -> "QUORVELIN CODER APPLICATION FORM": the leading space and the
// first " SIGN-UP" removed, "APPLICATION FORM" appended.
std::string ApplicationTitleFrom(std::string_view formTitle);

// "*nothing entered by applicant*" for an empty answer, else the answer between double quotes
// (inner quotes as typed); a result of exactly 78 characters loses its last one, so that a
// 76-character answer keeps its opening quote only and its line stays within 79 characters.
std::string WrittenAnswer(std::string_view answer);

struct FileLine {
  std::string text;
  std::optional<uint16_t> progress;  // the progress bar's cells once this line is written
};

// Lines 1-4: the title, an empty line, "General Information:", an empty line.
std::vector<std::string> TitleLines(std::string_view title);

// Lines 5-22: for slots 1 to 9 the label line and "└─" with the written answer.
std::vector<std::string> GeneralSectionLines(const AnswerSlots& written);

// The position section (lines 26-37, 26-36 for the Courier), with the progress value to show
// after each answer line that has one.
std::vector<FileLine> PositionSectionLines(Position p, const AnswerSlots& written);

// From the empty line after the position section to the end: the upload instructions with the
// board's settings.
std::vector<std::string> ClosingLines(const Settings& settings);

// After `afterLines` lines are written, the progress bar shows `cells` cells.
struct ProgressStep {
  size_t afterLines;
  uint16_t cells;
};

// The whole file, line by line without line ends, with the progress bar's steps in order.
struct ApplicationText {
  std::vector<std::string> lines;
  std::vector<ProgressStep> progress;
  // The file's bytes: every line followed by CR LF.
  std::string Bytes() const;
};

// The file's bytes for a console that shows the program's other output: with `raw` exactly as
// they are (CP437, CR LF line ends), else as UTF-8 with LF line ends.
std::string ApplicationTextForConsole(std::string_view bytes, bool raw);

// The application of position `p` titled `title` (ApplicationTitleFrom's form), with the answers
// already in their written form (WrittenAnswer).
ApplicationText ComposeApplication(std::string_view title, Position p, const AnswerSlots& written,
                                   const Settings& settings);

}  // namespace app
