#pragma once
// The application file: its text line by line (the title, the general section, the position
// section with its labels, and the upload instructions with the board's settings; CP437, every
// line ended with CR LF), its name and the alternate names a door uses, and its writing through a
// temporary file renamed into place once complete.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/positions.h"
#include "app/settings.h"
#include "pc/dos.h"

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

// "AB" and the Coder's "-CODE.APP" give "AB-CODE.APP": the name the file is written as.
std::string ApplicationFileName(std::string_view abbreviation, Position p);

// Alternate names for an application file whose name another caller's file already has, still
// DOS 8.3: "AB-CODE.APP" with 1..9 gives "AB-CODE.AP1".."AB-CODE.AP9", with 10..99
// "AB-CODE.A10".."AB-CODE.A99".
inline constexpr int kMaxAlternateNames = 99;
std::string AlternateFileName(std::string_view name, int n);

// `name` when no file has it, else the first alternate name that is free; nullopt when all are
// taken.
std::optional<std::string> FreeFileName(const pc::Dos& dos, const std::string& name);

// The temporary file of door node `node`: "QVN00007.$$$" (the last five digits of the node
// number).
std::string NodeTemporaryName(unsigned node);

// The temporary names a file is written through, tried in order while each is taken: for
// "AB-CODE.APP" (or "QVN00007.$$$") attempt 0 gives "AB-CODE.$$$", 1..99
// "AB-CODE.$01".."AB-CODE.$99".
inline constexpr int kMaxTemporaryAttempts = 99;
std::string TemporaryFileName(std::string_view name, int attempt);

// Door mode at start-up: removes the temporary files node `node` left when an earlier session
// was killed before it could tidy up (regular files only; a link or a directory of such a name is
// not this node's and is left alone), so that this session's save uses the node's first name.
void RemoveNodeTemporaryFiles(pc::Dos& dos, unsigned node);

// Writes `text` as the file `name` through a temporary file in the same directory, renamed over
// the target only once complete, so that a failure keeps any earlier file of the name and leaves
// no partial file behind. `progress` is called with each progress step as its line is written.
// With `doorNode` (door mode) the temporary file is that node's, and a file of the name is never
// replaced: the file takes the first free alternate name. Returns the name written; throws
// RunTimeError, carrying the file's bytes, when the file cannot be written. Kept out of line: the
// web build catches exceptions only in functions it names.
[[gnu::noinline]] std::string WriteApplicationFile(
    pc::Dos& dos, const std::string& name, const ApplicationText& text,
    std::optional<unsigned> doorNode, const std::function<void(uint16_t cells)>& progress);

}  // namespace app
