/*
 * Replaces parts of CLI11's help formatter to get a fixed two-column layout. CLI11 calls the
 * overrides while it builds the help text; make_expanded writes a group's heading and sends its
 * options through make_option, which places the name on the left and the description, broken up by
 * Wrap, on the right. No state is kept between calls.
 */
#include "host/help_layout.h"

#include <algorithm>

namespace host {

namespace {

constexpr size_t kHelpWidth = 80;
constexpr size_t kDescriptionColumn = 28;  // 0-based column the descriptions start in

}  // namespace

std::vector<std::string> Wrap(std::string_view text, size_t width) {
  std::vector<std::string> lines;
  // The `<=` gives empty text one empty line, and text ending in '\n' a last empty one, so the
  // result is never empty.
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    std::string line;
    for (size_t at = start; at < end;) {
      const size_t wordEnd = std::min(text.find(' ', at), end);
      const std::string_view word = text.substr(at, wordEnd - at);
      at = wordEnd + 1;
      if (word.empty()) continue;
      // The 1 is the joining blank: at width 10, "hello" takes a four-letter word (5 + 1 + 4) but
      // not a five-letter one. An empty line takes a word of any length, so long words are not
      // split.
      if (!line.empty() && line.size() + 1 + word.size() > width) {
        lines.push_back(std::move(line));
        line.clear();
      }
      line += (line.empty() ? "" : " ") + std::string(word);
    }
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

std::string HelpLayout::make_option_opts(const CLI::Option* option) const {
  // A type size of 0 marks a flag, which takes no value to name.
  if (option->get_type_size() == 0 || option->get_type_name().empty()) return {};
  return " " + option->get_type_name();
}

std::string HelpLayout::make_option(const CLI::Option* option, bool positional) const {
  std::string out = "  " + make_option_name(option, positional) + make_option_opts(option);
  const std::vector<std::string> lines =
      Wrap(make_option_desc(option), kHelpWidth - kDescriptionColumn);
  // A name too long for its column has its description on the lines below.
  const bool below = out.size() + 2 > kDescriptionColumn;
  // Where the current output line begins in `out`, so that `out.size() - lineStart` is the column
  // reached.
  size_t lineStart = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0 || below) {
      out += '\n';
      lineStart = out.size();
    }
    if (lines[i].empty()) continue;  // no trailing blanks
    // Cannot go below zero: beside the description the name part has at most 26 characters, and
    // after a line break the column is 0. A 20-character name part gets 8 blanks.
    out.append(kDescriptionColumn - (out.size() - lineStart), ' ');
    out += lines[i];
  }
  return out + "\n";
}

std::string HelpLayout::make_expanded(const CLI::App* group) const {
  std::string out = "\n" + group->get_group() + ": " + group->get_description() + "\n";
  // Each group has a help flag of its own, the same as the main list's.
  const auto listed = [group](const CLI::Option* o) {
    return o->nonpositional() && o != group->get_help_ptr() && o != group->get_help_all_ptr();
  };
  for (const CLI::Option* option : group->get_options(listed)) {
    out += make_option(option, false);
  }
  return out;
}

}  // namespace host
