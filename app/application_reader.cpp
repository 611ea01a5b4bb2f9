#include "app/application_reader.h"

#include <vector>

namespace app {

namespace {

constexpr size_t kLongestWritten = 77;  // WrittenAnswer never gives more
constexpr size_t kLeadSize = 2;         // an answer line starts with "└─" or "├─"
// Stands for an answer in the file's shape: no line of the composer's own has this byte.
constexpr char kMarker = '\x01';

// The lines of `bytes`, each ended with CR LF; nullopt when a line ends otherwise (or a bare CR
// or LF is inside one).
std::optional<std::vector<std::string_view>> Lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const size_t end = bytes.find_first_of("\r\n");
    if (end == std::string_view::npos || bytes.substr(end, 2) != "\r\n") return std::nullopt;
    lines.push_back(bytes.substr(0, end));
    bytes.remove_prefix(end + 2);
  }
  return lines;
}

// What the field of `slot` can hold: printable ASCII within its length; the age is a number field
// (digits, a sign only first).
bool Typeable(std::string_view answer, Position p, int slot) {
  if (answer.size() > FieldLayout(p, slot).FieldMaxLength) return false;
  for (size_t i = 0; i < answer.size(); ++i) {
    const char c = answer[i];
    if (c < 0x20 || c > 0x7E) return false;
    if (slot == kAgeSlot && !(c >= '0' && c <= '9') && !(i == 0 && (c == '+' || c == '-'))) {
      return false;
    }
  }
  return true;
}

// The typed answer behind WrittenAnswer's form `written`; nullopt when no answer gives it. A
// 77-character form ending in a quote is read as a 75-character answer: a 76-character answer
// ending in a quote is written the same.
std::optional<std::string> TypedAnswer(std::string_view written) {
  if (written == WrittenAnswer("")) return std::string();
  if (written.size() < 2 || written.front() != '"' || written.size() > kLongestWritten) {
    return std::nullopt;
  }
  if (written.back() == '"') return std::string(written.substr(1, written.size() - 2));
  if (written.size() == kLongestWritten) return std::string(written.substr(1));
  return std::nullopt;
}

// Reads lines in order, each checked against what the composer puts there.
class LineReader {
 public:
  explicit LineReader(std::vector<std::string_view> lines) : lines_(std::move(lines)) {}

  bool Expect(std::string_view text) {
    if (at_ >= lines_.size()) return Fail("the file ends before line " + Number());
    if (lines_[at_] != text) return Fail("line " + Number() + " is not what the program writes");
    ++at_;
    return true;
  }

  bool Answer(std::string_view lead, Position p, int slot, AnswerSlots& answers) {
    if (at_ >= lines_.size()) return Fail("the file ends before line " + Number());
    const std::string_view line = lines_[at_];
    if (line.substr(0, lead.size()) != lead) {
      return Fail("line " + Number() + " is not an answer line");
    }
    auto typed = TypedAnswer(line.substr(lead.size()));
    if (!typed || !Typeable(*typed, p, slot)) {
      return Fail("line " + Number() + " holds no answer its field could take");
    }
    answers[static_cast<size_t>(slot - 1)] = std::move(*typed);
    ++at_;
    return true;
  }

  const std::string& Error() const { return error_; }

 private:
  std::string Number() const { return std::to_string(at_ + 1); }
  bool Fail(std::string error) {
    error_ = std::move(error);
    return false;
  }

  std::vector<std::string_view> lines_;
  size_t at_ = 0;
  std::string error_;
};

}  // namespace

ApplicationReading ReadApplication(std::string_view bytes) {
  ApplicationReading reading;
  auto lines = Lines(bytes);
  if (!lines) {
    reading.error = "not a text file with CR LF line ends";
    return reading;
  }
  ApplicationContent content;
  std::string title;
  for (Position p = 1; p <= kPositionCount && !lines->empty(); ++p) {
    std::string candidate = ApplicationTitleFrom(PositionTable(p).FormTitle);
    if ((*lines)[0] == candidate) {
      content.position = p;
      title = std::move(candidate);
    }
  }
  if (content.position == 0) {
    reading.error = "line 1 is not the title of an application";
    return reading;
  }
  // The file's shape comes from the composer itself: composed with a marker for each answer, its
  // lines show where each slot's answer goes and what every other line must be.
  AnswerSlots markers;
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    markers[static_cast<size_t>(slot - 1)] = {kMarker, static_cast<char>(slot)};
  }
  const Settings anyBoard;
  const std::vector<std::string> shape =
      ComposeApplication(title, content.position, markers, anyBoard).lines;
  const size_t body = shape.size() - ClosingLines(anyBoard).size();
  LineReader reader(std::move(*lines));
  for (size_t i = 0; i < body; ++i) {
    const std::string& line = shape[i];
    const bool answer = line.size() == kLeadSize + 2 && line[kLeadSize] == kMarker;
    const bool read = answer ? reader.Answer(std::string_view(line).substr(0, kLeadSize),
                                             content.position, line[kLeadSize + 1], content.answers)
                             : reader.Expect(line);
    if (!read) {
      reading.error = reader.Error();
      return reading;
    }
  }
  reading.content = std::move(content);
  return reading;
}

std::optional<Position> PositionOfFileName(std::string_view name) {
  const size_t dash = name.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view abbreviation = name.substr(0, dash);
  const auto capital = [](char c) { return c >= 'A' && c <= 'Z'; };
  const bool fits =
      (abbreviation.size() == 2 || abbreviation.size() == 3) && capital(abbreviation[0]) &&
      (capital(abbreviation[1]) || (abbreviation.size() == 2 && abbreviation[1] == '!')) &&
      (abbreviation.size() == 2 || capital(abbreviation[2]));
  if (!fits) return std::nullopt;
  for (Position p = 1; p <= kPositionCount; ++p) {
    if (ApplicationFileName(abbreviation, p) == name) return p;
  }
  return std::nullopt;
}

ApplicationCheck CheckApplicationFile(std::string_view name, std::string_view bytes,
                                      const Settings& board) {
  const std::optional<Position> named = PositionOfFileName(name);
  if (!named) {
    return {ApplicationVerdict::BadName,
            "the name is not one the program gives (two or three capital letters, or one and "
            "'!', then -REV.APP, -COUR.APP, -CODE.APP, -ART.APP, -PPE.APP or -DIST.APP)"};
  }
  const ApplicationReading reading = ReadApplication(bytes);
  if (!reading.content) {
    return {ApplicationVerdict::NotAnApplication, "not an application file: " + reading.error};
  }
  const Position p = reading.content->position;
  if (p != *named) {
    return {ApplicationVerdict::BadName, "the name is for another position than the file's"};
  }
  AnswerSlots written;
  for (size_t i = 0; i < written.size(); ++i) {
    written[i] = WrittenAnswer(reading.content->answers[i]);
  }
  const ApplicationText text =
      ComposeApplication(ApplicationTitleFrom(PositionTable(p).FormTitle), p, written, board);
  const std::string composed = text.Bytes();
  if (composed == bytes) return {};
  // The answers read back as they were written, so the difference is after them.
  const size_t closing = text.lines.size() - ClosingLines(board).size();
  size_t line = 0;
  for (size_t at = 0; at < composed.size() && at < bytes.size() && composed[at] == bytes[at];
       ++at) {
    if (composed[at] == '\n') ++line;
  }
  if (line < closing) {
    return {ApplicationVerdict::NotAnApplication, "not an application file: line " +
                                                      std::to_string(line + 1) +
                                                      " is not what the program writes"};
  }
  return {ApplicationVerdict::OtherBoard,
          "the upload instructions (line " + std::to_string(line + 1) +
              ") are not this board's: the file was written with another board's settings"};
}

}  // namespace app
