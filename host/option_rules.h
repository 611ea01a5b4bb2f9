#pragma once
// The checks of option values, each a CLI11 validator whose message is all the user reads after
// the option's name.

#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
#include <string>

namespace host {

// A validator from `check`, which returns the refusal or an empty string for a good value.
CLI::Validator Rule(std::function<std::string(const std::string&)> check);

CLI::Validator ExistingFile();       // a file or anything else that is not a directory
CLI::Validator ExistingDirectory();  // a directory
// A whole number from `low` to `high`; `unit` names what it counts ("milliseconds").
CLI::Validator WholeNumber(uint32_t low, uint32_t high, const char* unit);
CLI::Validator Minutes();  // a number of minutes, 0 or more, fractions allowed

}  // namespace host
