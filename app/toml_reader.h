#pragma once
// A reader for the settings files' small part of TOML: top-level `key = "string"` lines. Keys
// are bare (A-Z a-z 0-9 _ -) or quoted; values are basic strings with TOML's escapes, literal
// strings, and both kinds' multi-line forms; comments and blank lines are skipped. Values of
// TOML's other types (numbers, booleans, dates, arrays, inline tables) are recognised and handed
// back without a value, for the caller to refuse by name; a table (a header or a dotted key)
// ends the reading, since what follows belongs to it. Anything else is a syntax error with its
// line and column.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct TomlEntry {
  std::string key;
  std::optional<std::string> value;  // the string (UTF-8); none: a value of another type
  std::optional<bool> boolean;       // the value when it is true or false
  int line = 0, column = 0;          // of the key; 1-based, columns in bytes
};

struct TomlError {
  int line = 0, column = 0;  // 1-based, columns in bytes
  std::string what;
};

struct TomlDocument {
  std::vector<TomlEntry> entries;  // in the file's order; each key once
  std::optional<TomlError> error;  // set: the text is not TOML (entries then hold what came before)
};

TomlDocument ReadToml(std::string_view text);

// The error as "WHERE:LINE:COLUMN: what", WHERE naming the file ("config file quorvelin.toml").
std::string ErrorText(std::string_view where, const TomlError& error);

}  // namespace app
