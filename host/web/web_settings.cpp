/*
 * Turns the site's settings file and the page address's parameters into one PageSettings. The file
 * goes first, because its url_settings decides whether the board parameters that follow count. The
 * page's own keys are checked and removed here, and what remains goes with the accepted parameters
 * to the program's resolver. The first bad value ends the work with its error text, while
 * parameters that are left alone only add a note.
 */
#include "host/web/web_settings.h"

#include <utility>

#include "app/toml_reader.h"

namespace host::web {

namespace {

constexpr const char* kSubmitKey = "submit_url";
constexpr const char* kUrlSettingsKey = "url_settings";
constexpr const char* kParameterList = "board-name, board-number, guest-password and sound";

// A URL the page may send the file to: the site's own path, or an http(s) address.
bool AcceptableSubmitUrl(std::string_view url) {
  // Refuses spaces, control characters and DEL anywhere in the URL. The cast matters: where char
  // is signed, bytes from 0x80 up would be negative and be refused too.
  for (char c : url) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  }
  return url.starts_with("/") || url.starts_with("https://") || url.starts_with("http://");
}

}  // namespace

std::optional<std::string> ResolvePageSettings(const std::optional<std::string>& configFile,
                                               const std::vector<std::string>& parameters,
                                               const std::string& directory, PageSettings& out) {
  PageSettings page;
  bool urlSettings = true;  // the address may set the board's settings
  app::SettingsSources sources;
  // Every environment lookup finds nothing, so no variable can supply a setting.
  sources.getEnv = [](const char*) -> std::optional<std::string> { return std::nullopt; };
  sources.currentDirectory = directory;
  if (configFile) {
    // The page's own submit_url is taken out; the program's reader checks the rest.
    const std::string where =
        "config file " + (directory.empty() ? "" : directory + "/") + "quorvelin.toml";
    app::TomlDocument document = app::ReadToml(*configFile);
    if (document.error) return app::ErrorText(where, *document.error);
    auto& entries = document.entries;
    for (auto entry = entries.begin(); entry != entries.end();) {
      if (entry->key == kSubmitKey) {
        if (!entry->value) return where + ": " + kSubmitKey + " must be a string in double quotes";
        if (!AcceptableSubmitUrl(*entry->value)) {
          return std::string(kSubmitKey) + " \"" + *entry->value + "\" from " + where +
                 " must be a path on the site or an http:// or https:// address";
        }
        page.submitUrl = *entry->value;
      } else if (entry->key == kUrlSettingsKey) {
        if (!entry->boolean) return where + ": " + kUrlSettingsKey + " must be true or false";
        urlSettings = *entry->boolean;
      } else {
        ++entry;
        continue;
      }
      // erase returns the entry after the removed one, so only entries that are kept step the
      // iterator forward themselves.
      entry = entries.erase(entry);
    }
    sources.config = app::SettingsSources::ConfigFile{where, std::move(entries)};
  } else {
    // No file on the site: none is looked for elsewhere either.
    sources.config = app::SettingsSources::ConfigFile{};
  }

  app::LaunchOptions options;
  for (const std::string& parameter : parameters) {
    // Splits at the first '=' only: "board-name=a=b" gives the value "a=b". Without an '=' the
    // whole text is the name and the value is empty, so a bare "sound" is an error.
    const size_t equals = parameter.find('=');
    const std::string name = parameter.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : parameter.substr(equals + 1);
    const bool board = name == "board-name" || name == "board-number" || name == "guest-password";
    if (board && !urlSettings) {
      page.notes.push_back("the page address's " + name + " was left alone: the site's " +
                           "quorvelin.toml has url_settings = false");
    } else if (name == "board-name") {
      options.boardName = value;
    } else if (name == "board-number") {
      options.boardNumber = value;
    } else if (name == "guest-password") {
      options.guestPassword = value;
    } else if (name == "sound") {
      if (value != "yes" && value != "no") {
        return "sound \"" + value + "\" from the page address must be yes or no";
      }
      // Both flags are set each time, so when sound is given twice the later one wins and they
      // never hold together.
      options.sound = value == "yes";
      options.noSound = value == "no";
    } else {
      page.notes.push_back("unknown parameter '" + name + "' in the page address, left alone " +
                           "(the parameters are " + kParameterList + ")");
    }
  }

  if (auto error = app::ResolveSettings(options, page.board, sources)) return error;
  // Written only once everything has resolved: after an error the caller's `out` is as it was.
  out = std::move(page);
  return std::nullopt;
}

}  // namespace host::web
