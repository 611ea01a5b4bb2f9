#include "host/web/web_settings.h"

#include <toml++/toml.h>

#include <fstream>
#include <sstream>

namespace host::web {

namespace {

constexpr const char* kSubmitKey = "submit_url";

// A URL the page may send the file to: the site's own path, or an http(s) address.
bool AcceptableSubmitUrl(std::string_view url) {
  for (char c : url) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  }
  return url.starts_with("/") || url.starts_with("https://") || url.starts_with("http://");
}

// Takes the page's submit_url out of the site's file; what is left goes to the program's reader
// (which knows only the program's keys). A file that does not parse is passed on as it is, for
// the program to report with its line and column.
std::optional<std::string> TakeSubmitUrl(std::string& text, const std::string& where,
                                         std::string& url) {
  toml::table table;
  try {
    table = toml::parse(text);
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
  const toml::node* node = table.get(kSubmitKey);
  if (!node) return std::nullopt;
  const auto* value = node->as_string();
  if (!value) return where + ": " + kSubmitKey + " must be a string in double quotes";
  if (!AcceptableSubmitUrl(value->get())) {
    return std::string(kSubmitKey) + " \"" + value->get() + "\" from " + where +
           " must be a path on the site or an http:// or https:// address";
  }
  url = value->get();
  // A top-level key and its value start a line of their own; the value may run over several.
  const auto first = node->source().begin.line, last = node->source().end.line;
  std::string rest;
  std::istringstream lines(text);
  std::string line;
  for (toml::source_index n = 1; std::getline(lines, line); ++n) {
    if (n < first || n > last) rest += line + '\n';
  }
  text = std::move(rest);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ResolvePageSettings(const std::optional<std::string>& configFile,
                                               const std::vector<std::string>& parameters,
                                               const std::filesystem::path& directory,
                                               PageSettings& out) {
  PageSettings page;
  const std::filesystem::path file = directory / "quorvelin.toml";
  std::error_code ec;
  std::filesystem::remove(file, ec);
  if (configFile) {
    std::string text = *configFile;
    if (auto error = TakeSubmitUrl(text, "config file " + file.string(), page.submitUrl)) {
      return error;
    }
    std::ofstream(file, std::ios::binary) << text;
  }

  app::LaunchOptions options;
  for (const std::string& parameter : parameters) {
    const size_t equals = parameter.find('=');
    const std::string name = parameter.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : parameter.substr(equals + 1);
    if (name == "board-name") {
      options.boardName = value;
    } else if (name == "board-number") {
      options.boardNumber = value;
    } else if (name == "guest-password") {
      options.guestPassword = value;
    } else if (name == "sound") {
      if (value != "yes" && value != "no") {
        return "sound \"" + value + "\" from the page address must be yes or no";
      }
      options.sound = value == "yes";
      options.noSound = value == "no";
    }
  }

  app::SettingsSources sources;
  sources.getEnv = [](const char*) -> std::optional<std::string> { return std::nullopt; };
  sources.currentDirectory = directory.string();
  if (auto error = app::ResolveSettings(options, page.board, sources)) return error;
  out = std::move(page);
  return std::nullopt;
}

}  // namespace host::web
