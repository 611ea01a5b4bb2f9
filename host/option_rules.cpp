/*
 * Builds the CLI11 validators that check option values while the command line is parsed. Each
 * check looks at the raw text and goes through Rule, which gives it the form CLI11 calls; an empty
 * result accepts the value. The checks do not change or store the value.
 */
#include "host/option_rules.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace host {

namespace fs = std::filesystem;

// CLI11 hands over a mutable string because a validator may rewrite it; `check` sees it as const
// and so can only judge it.
CLI::Validator Rule(std::function<std::string(const std::string&)> check) {
  return CLI::Validator([check = std::move(check)](std::string& value) { return check(value); },
                        "");
}

CLI::Validator ExistingFile() {
  return Rule([](const std::string& value) -> std::string {
    std::error_code ec;
    // The error_code overload reports failure without throwing. Links are followed, so a link to a
    // directory is refused as a directory.
    const auto status = fs::status(value, ec);
    if (!fs::exists(status)) return value + ": no such file";
    if (fs::is_directory(status)) return value + " is a directory, not a file";
    return {};
  });
}

CLI::Validator ExistingDirectory() {
  return Rule([](const std::string& value) -> std::string {
    std::error_code ec;
    const auto status = fs::status(value, ec);
    if (!fs::exists(status)) return value + ": no such directory";
    if (!fs::is_directory(status)) return value + " is not a directory";
    return {};
  });
}

CLI::Validator WholeNumber(uint32_t low, uint32_t high, const char* unit) {
  return Rule([=](const std::string& value) -> std::string {
    uint32_t n = 0;
    // For an unsigned type from_chars takes no sign, and 5000000000 is an error instead of
    // wrapping round. Comparing `end` refuses trailing text such as "40ms".
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec == std::errc() && end == value.data() + value.size() && n >= low && n <= high) {
      return {};
    }
    return "'" + value + "' is not a whole number of " + unit + " from " + std::to_string(low) +
           " to " + std::to_string(high);
  });
}

CLI::Validator Minutes() {
  return Rule([](const std::string& value) -> std::string {
    char* end = nullptr;
    // strtod also reads "inf" and "nan", hence the isfinite test, and it stops at the first
    // character it cannot use, so "5m" fails the `end` comparison. Empty text would pass that
    // comparison and needs its own test.
    const double minutes = std::strtod(value.c_str(), &end);
    if (!value.empty() && end == value.c_str() + value.size() && std::isfinite(minutes) &&
        minutes >= 0) {
      return {};
    }
    return "'" + value + "' is not a number of minutes, 0 or more (fractions allowed)";
  });
}

}  // namespace host
