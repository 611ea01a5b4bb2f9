#pragma once
// How --help is laid out: for an 80-column terminal, each option's name and value name on its
// line, its description wrapped in a column of its own beside it, and each front end's options
// under a heading of their own.

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// `text` broken at spaces into lines of at most `width` characters; a word longer than that
// gets a line of its own, and a '\n' in `text` always starts a new line.
std::vector<std::string> Wrap(std::string_view text, size_t width);

class HelpLayout : public CLI::Formatter {
 public:
  // The value's name only: CLI11 would add "Excludes: ..." and the like, which the descriptions
  // and the refusals say better.
  std::string make_option_opts(const CLI::Option* option) const override;
  std::string make_option(const CLI::Option* option, bool positional) const override;
  // An option group (the front ends): a heading "Name: description" and its options laid out as
  // the main list's, where CLI11 would indent them under "[Option Group: Name]".
  std::string make_expanded(const CLI::App* group) const override;
};

}  // namespace host
