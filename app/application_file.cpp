/*
 * Builds the application as a list of lines and puts it on disk under its final name only when it
 * is complete. ComposeApplication joins the lines of the section builders and notes after which of
 * them the progress bar moves. WriteApplicationFile feeds them to a Writer, which creates a
 * temporary file, fills it, closes it and renames it, in that order. The application reader
 * composes with the same functions to check a file, so a line changed here also changes what the
 * reader accepts.
 */
#include "app/application_file.h"

#include "app/run_time_error.h"
#include "app/text_case.h"
#include "pc/charset.h"

namespace app {

namespace {

constexpr std::string_view kSignUp = " SIGN-UP";
// Has no quotes, so an applicant who types this very text still gets a different line, as
// WrittenAnswer quotes it.
constexpr std::string_view kNothingEntered = "*nothing entered by applicant*";
constexpr size_t kTooLong = 78;
// Answer lines start with "└─" (C0h C4h), or "├─" (C3h C4h) for the first of two answer lines
// under one label.
constexpr std::string_view kAnswerLead = "\xC0\xC4";
constexpr std::string_view kBranchLead = "\xC3\xC4";

// The file on its way to disk: see WriteApplicationFile.
class Writer {
 public:
  Writer(pc::Dos& dos, std::string name, std::string temporary, bool keepExisting)
      : dos_(dos),
        name_(std::move(name)),
        temporary_(std::move(temporary)),
        keepExisting_(keepExisting) {
    // The temporary file is created exclusively: whatever already has a candidate name (a file
    // of the user's, another writer's temporary file) is left alone and the next name is tried.
    const std::string base = temporary_.empty() ? name_ : temporary_;
    for (int attempt = 0;; ++attempt) {
      temporary_ = TemporaryFileName(base, attempt);
      const uint16_t error = dos_.CreateNew(temporary_, handle_);
      // Attempts 0 to 99 give a hundred names; a clash on the last one goes to Check and ends the
      // save. created_ is still false then, so Discard does not delete the other file.
      if (error == pc::dos_error::kFileExists && attempt < kMaxTemporaryAttempts) continue;
      Check(error);
      break;
    }
    open_ = true;
    created_ = true;
  }
  // Cleans up after exceptions that do not come from Check, such as one thrown by the progress
  // callback; after a successful Commit it does nothing.
  ~Writer() { Discard(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Ends the line as ApplicationText::Bytes does; the two must agree, since CheckApplicationFile
  // compares a file with those bytes.
  void WriteLine(std::string_view text) {
    std::string line(text);
    line += "\r\n";
    Check(dos_.Write(handle_, {reinterpret_cast<const uint8_t*>(line.data()), line.size()}));
  }

  // Closes the temporary file and renames it over the target; returns the name written.
  std::string Commit() {
    // Cleared before the call, so that Discard does not close the handle a second time when Close
    // fails.
    open_ = false;
    Check(dos_.Close(handle_));
    if (keepExisting_) {
      // Another node may save a file of the chosen name at any moment: the rename itself refuses
      // a taken name (whatever has it: a file, a link wherever it leads, a directory), and each
      // name is tried once, in order, so the search ends.
      const std::string wanted = name_;
      for (int n = 0;; ++n) {
        if (n > kMaxAlternateNames) {
          // Back from the last alternate to the name asked for: the message below names it and
          // derives the last alternate from it.
          name_ = wanted;
          Discard();
          throw RunTimeError(pc::dos_error::kAccessDenied,
                             "Runtime error 5 writing " + name_ + ": " +
                                 std::string(pc::DosErrorName(pc::dos_error::kAccessDenied)) +
                                 " (it and every alternate name up to " +
                                 AlternateFileName(name_, kMaxAlternateNames) + " are taken)");
        }
        const std::string candidate = n == 0 ? wanted : AlternateFileName(wanted, n);
        // A wanted name can be its own alternate: "AB-CODE.AP1" with n = 1 gives itself, already
        // tried at n = 0.
        if (n > 0 && candidate == wanted) continue;
        name_ = candidate;
        const uint16_t error = dos_.RenameNew(temporary_, name_);
        if (error == pc::dos_error::kFileExists) continue;
        Check(error);
        break;
      }
    } else {
      Check(dos_.Rename(temporary_, name_));
    }
    written_ = true;
    return name_;
  }

 private:
  void Check(uint16_t error) {
    if (error == pc::dos_error::kNone) return;
    // Fetched before Discard makes further DOS calls, so that it belongs to the call that failed.
    const std::string reason = dos_.HostReason();
    Discard();
    throw RunTimeError(error, "Runtime error " + std::to_string(error) + " writing " + name_ +
                                  ": " + std::string(pc::DosErrorName(error)) + " (" + reason +
                                  ")");
  }

  // Closes and deletes the temporary file unless it became the target.
  void Discard() {
    if (written_) return;
    // Set first, so that the destructor's call returns at once when Check has already cleaned up.
    written_ = true;
    if (open_) {
      open_ = false;
      dos_.Close(handle_);
    }
    if (created_ && dos_.Exists(temporary_)) dos_.Delete(temporary_);
  }

  pc::Dos& dos_;
  std::string name_, temporary_;
  bool keepExisting_;
  int handle_ = -1;
  bool open_ = false;
  bool created_ = false;  // the temporary file is this writer's own
  bool written_ = false;
};

}  // namespace

std::string ApplicationTitleFrom(std::string_view formTitle) {
  // The test is needed because substr(1) throws on an empty string. The form title's trailing
  // space stays and separates the words: "QUORVELIN CODER " + "APPLICATION FORM".
  std::string title(formTitle.empty() ? formTitle : formTitle.substr(1));
  if (const size_t at = title.find(kSignUp); at != std::string::npos)
    title.erase(at, kSignUp.size());
  return title + "APPLICATION FORM";
}

std::string WrittenAnswer(std::string_view answer) {
  std::string written =
      answer.empty() ? std::string(kNothingEntered) : "\"" + std::string(answer) + "\"";
  // Only a length of exactly 78 is cut: 75 typed characters make 77 and keep both quotes, 76 make
  // 78 and lose the closing one. TypedAnswer recognises the cut form by its length of 77.
  if (written.size() == kTooLong) written.pop_back();
  return written;
}

std::vector<std::string> TitleLines(std::string_view title) {
  return {std::string(title), "", "General Information:", ""};
}

std::vector<std::string> GeneralSectionLines(const AnswerSlots& written) {
  std::vector<std::string> lines;
  for (int slot = 1; slot <= kGeneralSlots; ++slot) {
    lines.emplace_back(GeneralLabel(slot));
    lines.push_back(std::string(kAnswerLead) + written[static_cast<size_t>(slot - 1)]);
  }
  return lines;
}

std::vector<FileLine> PositionSectionLines(Position p, const AnswerSlots& written) {
  std::vector<FileLine> lines;
  for (const SectionLine& line : PositionSection(p)) {
    // Slot 0 marks a fixed label; other slots count from 1, hence the - 1 into the array.
    if (line.slot == 0) {
      lines.push_back({std::string(line.label), std::nullopt});
    } else {
      lines.push_back({std::string(line.branch ? kBranchLead : kAnswerLead) +
                           written[static_cast<size_t>(line.slot - 1)],
                       line.progress});
    }
  }
  return lines;
}

// Gives eleven lines whatever the settings, and ReadApplication subtracts their count to find
// where the position section ends. The slashes line up when the board's name and number have 21
// characters together: 9 + 21 + 4 + 3 = 37, the indent.
std::vector<std::string> ClosingLines(const Settings& settings) {
  const std::string indent(37, ' ');
  return {
      "",
      "Thank you for your interest in QUORVELIN.  Upload this application form to:",
      "",
      std::string(9, ' ') + settings.BoardName + " at " + settings.BoardDialNumber +
          "   /   Logon As \"GUEST\"",
      indent + "/   Password Is \"" + settings.GuestPassword + "\"",
      indent + "/   Upload This File To The BBS ",
      indent + "/",
      indent + "/   Good Luck!" + std::string(12, ' '),
      "",
      "We will contact you within several days upon receiving your application.",
      "Please make sure your enclosed information is valid.",
  };
}

std::string ApplicationText::Bytes() const {
  std::string bytes;
  for (const std::string& line : lines) {
    bytes += line;
    bytes += "\r\n";
  }
  return bytes;
}

std::string ApplicationTextForConsole(std::string_view bytes, bool raw) {
  if (raw) return std::string(bytes);
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<uint8_t>(bytes[i]);
    // Only a CR directly before an LF is dropped; a lone CR is converted like other characters.
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    if (c == '\n') {
      text += '\n';
    } else {
      pc::AppendUtf8(text, pc::Cp437ToUnicode(c));
    }
  }
  return text;
}

ApplicationText ComposeApplication(std::string_view title, Position p, const AnswerSlots& written,
                                   const Settings& settings) {
  constexpr uint16_t kGeneralDone = 27, kPositionDone = 53;  // progress cells
  ApplicationText text;
  const auto add = [&text](std::vector<std::string> lines) {
    for (std::string& line : lines) text.lines.push_back(std::move(line));
  };
  add(TitleLines(title));
  add(GeneralSectionLines(written));
  text.progress.push_back({text.lines.size(), kGeneralDone});
  add({"", "Position Information:", ""});
  for (FileLine& line : PositionSectionLines(p, written)) {
    text.lines.push_back(std::move(line.text));
    if (line.progress) text.progress.push_back({text.lines.size(), *line.progress});
  }
  // Can fall on the same line as the last answer's own step; WriteApplicationFile then runs both,
  // this one last.
  text.progress.push_back({text.lines.size(), kPositionDone});
  add(ClosingLines(settings));
  return text;
}

std::string ApplicationFileName(std::string_view abbreviation, Position p) {
  return UpperCase(std::string(abbreviation) + std::string(PositionTable(p).FileSuffix));
}

std::string AlternateFileName(std::string_view name, int n) {
  const size_t dot = name.rfind('.');
  std::string base(dot == std::string_view::npos ? name : name.substr(0, dot));
  std::string extension(dot == std::string_view::npos ? "" : name.substr(dot + 1, 3));
  // Gives the digits three places to overwrite: "AB.C" with 12 is padded to "C__" and ends as
  // "AB.C12". `n` must not have more than three digits.
  extension.resize(3, '_');
  const std::string digits = std::to_string(n);
  extension.replace(3 - digits.size(), digits.size(), digits);
  return base + "." + extension;
}

// The answer holds only at the moment of the look, so Commit does not use it and relies on
// RenameNew refusing a taken name.
std::optional<std::string> FreeFileName(const pc::Dos& dos, const std::string& name) {
  if (!dos.Exists(name)) return name;
  for (int n = 1; n <= kMaxAlternateNames; ++n) {
    std::string alternate = AlternateFileName(name, n);
    if (!dos.Exists(alternate)) return alternate;
  }
  return std::nullopt;
}

std::string NodeTemporaryName(unsigned node) {
  std::string digits = std::to_string(node % 100000);
  // The modulo leaves at most five digits, so the count of zeros cannot go below 0: node 123456
  // gives "23456".
  digits.insert(0, 5 - digits.size(), '0');
  return "QVN" + digits + ".$$$";
}

std::string TemporaryFileName(std::string_view name, int attempt) {
  std::string temporary(name.substr(0, name.rfind('.')));
  temporary += ".$$$";
  if (attempt > 0) {
    temporary[temporary.size() - 2] = static_cast<char>('0' + attempt / 10 % 10);
    temporary[temporary.size() - 1] = static_cast<char>('0' + attempt % 10);
  }
  return temporary;
}

void RemoveNodeTemporaryFiles(pc::Dos& dos, unsigned node) {
  const std::string own = NodeTemporaryName(node);
  // Covers the names a Writer can take for this node, the last included, so it must run before the
  // session's own save starts.
  for (int attempt = 0; attempt <= kMaxTemporaryAttempts; ++attempt) {
    const std::string name = TemporaryFileName(own, attempt);
    const pc::NameKind kind = dos.Look(name);
    if (kind == pc::NameKind::File || kind == pc::NameKind::ReadOnlyFile) dos.Delete(name);
  }
}

std::string WriteApplicationFile(pc::Dos& dos, const std::string& name, const ApplicationText& text,
                                 std::optional<unsigned> doorNode,
                                 const std::function<void(uint16_t cells)>& progress) {
  try {
    Writer file(dos, name, doorNode ? NodeTemporaryName(*doorNode) : std::string(),
                doorNode.has_value());
    auto step = text.progress.begin();
    for (size_t i = 0; i < text.lines.size(); ++i) {
      file.WriteLine(text.lines[i]);
      // A loop, as several steps can belong to one line. Steps must be in order of afterLines,
      // from 1 up: one that never matches holds back those after it.
      for (; step != text.progress.end() && step->afterLines == i + 1; ++step) {
        progress(step->cells);
      }
    }
    return file.Commit();
  } catch (const RunTimeError& error) {
    // Nothing typed is lost: the report carries the file as it would have been written.
    throw RunTimeError(error.Code(), error.what(), text.Bytes(), name);
  }
}

}  // namespace app
