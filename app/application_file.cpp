#include "app/application_file.h"

#include "pc/keyboard_map.h"

namespace app {

namespace {

constexpr std::string_view kSignUp = " SIGN-UP";
constexpr std::string_view kNothingEntered = "*nothing entered by applicant*";
constexpr size_t kTooLong = 78;
// Answer lines start with "└─" (C0h C4h), or "├─" (C3h C4h) for the first of two answer lines
// under one label.
constexpr std::string_view kAnswerLead = "\xC0\xC4";
constexpr std::string_view kBranchLead = "\xC3\xC4";

}  // namespace

std::string ApplicationTitleFrom(std::string_view formTitle) {
  std::string title(formTitle.empty() ? formTitle : formTitle.substr(1));
  if (const size_t at = title.find(kSignUp); at != std::string::npos)
    title.erase(at, kSignUp.size());
  return title + "APPLICATION FORM";
}

std::string WrittenAnswer(std::string_view answer) {
  std::string written =
      answer.empty() ? std::string(kNothingEntered) : "\"" + std::string(answer) + "\"";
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
  text.progress.push_back({text.lines.size(), kPositionDone});
  add(ClosingLines(settings));
  return text;
}

}  // namespace app
