#pragma once
// The other way round from application_file.h: an application file's bytes read back into its
// position and fifteen answers, and the check that a file sent to the board is exactly what the
// program writes for those answers with this board's settings. Pure: bytes in, verdict out.

#include <optional>
#include <string>
#include <string_view>

#include "app/application_file.h"
#include "app/positions.h"
#include "app/settings.h"

namespace app {

struct ApplicationContent {
  Position position = 0;
  AnswerSlots answers;  // as typed: WrittenAnswer gives each one's form in the file
};

struct ApplicationReading {
  std::optional<ApplicationContent> content;
  std::string error;  // one line, set when `content` is not: what is wrong and on which line
};

// The position and answers of an application file, from its title to the end of its position
// section; the upload instructions after it are not read (CheckApplicationFile compares them).
// Every answer must be one its field takes: printable ASCII, within the field's length, the age
// a number.
ApplicationReading ReadApplication(std::string_view bytes);

// The position of a name the program gives its files (ApplicationFileName of an abbreviation of
// two or three capital letters, or one and '!'); nullopt for any other name.
std::optional<Position> PositionOfFileName(std::string_view name);

enum class ApplicationVerdict { Accepted, BadName, NotAnApplication, OtherBoard };

struct ApplicationCheck {
  ApplicationVerdict verdict = ApplicationVerdict::Accepted;
  std::string reason;  // one line for every verdict but Accepted
};

// Whether `bytes` under the name `name` is an application file the program writes: the name one
// it gives for the file's position, and the bytes those of ComposeApplication for the answers read
// back with `board`'s settings, byte for byte (a file with another board's upload instructions is
// OtherBoard).
ApplicationCheck CheckApplicationFile(std::string_view name, std::string_view bytes,
                                      const Settings& board);

}  // namespace app
