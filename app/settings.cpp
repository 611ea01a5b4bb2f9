/*
 * Merges the settings from their sources into a local Settings, checks the merged values and only
 * then hands them to the caller. Beside each value runs an entry in `origins`, overwritten
 * whenever a later source overrides the value, so that an error can name the source that counted.
 * The table kSettings drives the merging and the checks. Errors travel up as texts, nullopt
 * meaning success, and ResolveSettings escapes them for the terminal on the way out.
 */
#include "app/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "assets/screens.h"

namespace app {

namespace {

constexpr size_t kDialNumberLength = 14;
constexpr size_t kPasswordLength = 9;

// One setting as the sources know it.
struct SettingName {
  const char* name;     // as in the program: BoardName ...
  const char* tomlKey;  // in the config file
  const char* envName;  // environment variable
  const char* flag;     // command-line flag
  // A pointer to member lets the same loops read and write whichever field the row stands for.
  std::string Settings::*member;
  // Gives the broken rule as text worded to follow the value and its origin in an error, or
  // nullopt when the value is good.
  std::optional<std::string> (*check)(std::string_view);
};

// The row order is shared with the arrays `origins` and `flags`, which are indexed alike and have
// three entries: a new row needs both extended in the same order.
const SettingName kSettings[] = {
    {"BoardName", "board_name", "QUORVELIN_BOARD_NAME", "--board-name", &Settings::BoardName,
     CheckBoardName},
    {"BoardDialNumber", "board_number", "QUORVELIN_BOARD_NUMBER", "--board-number",
     &Settings::BoardDialNumber, CheckBoardDialNumber},
    {"GuestPassword", "guest_password", "QUORVELIN_GUEST_PASSWORD", "--guest-password",
     &Settings::GuestPassword, CheckGuestPassword},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// What a path names, following symbolic links; None also when it cannot be looked at.
enum class PathKind { None, File, Directory, Other };

PathKind KindOf(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return PathKind::None;
  if (S_ISREG(status.st_mode)) return PathKind::File;
  if (S_ISDIR(status.st_mode)) return PathKind::Directory;
  return PathKind::Other;
}

// `directory` and `name` joined by one separator.
std::string JoinPath(std::string directory, std::string_view name) {
  // An empty directory gives the bare name, which is then looked up relative to the current
  // directory; "/" stays "/" and is not doubled.
  if (!directory.empty() && directory.back() != '/') directory += '/';
  return directory.append(name);
}

// The config file to read, if any: --config, else quorvelin.toml in the current directory, else
// the user's config directory ($XDG_CONFIG_HOME, by default ~/.config).
std::optional<std::string> FindConfigFile(const LaunchOptions& options,
                                          const SettingsSources& sources) {
  // A path given by the user is returned without looking at it, so that a missing file becomes an
  // error in ReadConfigFile instead of a silent fall back to the usual places.
  if (!options.configFile.empty()) return options.configFile;
  const std::string local = JoinPath(sources.currentDirectory, "quorvelin.toml");
  if (KindOf(local) == PathKind::File) return local;
  std::string base;
  // A relative XDG_CONFIG_HOME is passed over as if unset, and HOME is tried instead.
  if (auto xdg = sources.getEnv("XDG_CONFIG_HOME"); xdg && xdg->starts_with('/')) {
    base = *xdg;
  } else if (auto home = sources.getEnv("HOME"); home && !home->empty()) {
    base = JoinPath(*home, ".config");
  } else {
    return std::nullopt;
  }
  const std::string user = JoinPath(JoinPath(base, "quorvelin"), "config.toml");
  if (KindOf(user) == PathKind::File) return user;
  return std::nullopt;
}

// The settings in a config file's keys; `where` names the file.
std::optional<std::string> ApplyConfigEntries(const std::string& where,
                                              const std::vector<TomlEntry>& entries, Settings& out,
                                              std::string (&origins)[3]) {
  // The web page's own keys: a site's quorvelin.toml serves as the receiver's and the door's
  // config file as it stands, so they are known here and left to the page.
  constexpr std::string_view kPageKeys[] = {"submit_url", "url_settings"};
  for (const TomlEntry& entry : entries) {
    // A page key counts as known whatever its value, even one that is not a string, since it
    // matches no row of kSettings below.
    bool known =
        std::find(std::begin(kPageKeys), std::end(kPageKeys), entry.key) != std::end(kPageKeys);
    for (size_t i = 0; i < std::size(kSettings); ++i) {
      if (entry.key != kSettings[i].tomlKey) continue;
      known = true;
      if (!entry.value) {
        return where + ": " + kSettings[i].tomlKey + " must be a string in double quotes";
      }
      // Only the type has been checked here; the rule for the value waits until all sources are
      // merged. If a key comes twice in `entries`, the last one wins.
      out.*kSettings[i].member = *entry.value;
      origins[i] = where;
    }
    // Refusing unknown keys keeps a misspelt name from quietly leaving the default in force.
    // Earlier entries are already in `out` by then, which does no harm because Resolve passes its
    // local copy.
    if (!known) {
      return where + ": unknown setting '" + entry.key +
             "' (the settings are board_name, board_number and guest_password)";
    }
  }
  return std::nullopt;
}

std::optional<std::string> ReadConfigFile(const std::string& path, Settings& out,
                                          std::string (&origins)[3]) {
  const std::string where = "config file " + path;
  // The kind is settled before opening: on Linux a directory can be opened for reading and fails
  // only at the read, and opening a FIFO may block.
  switch (KindOf(path)) {
    case PathKind::Directory:
      return where + " is a directory, not a file: --config takes the TOML file itself";
    case PathKind::None:
      return where + ": no such file";
    case PathKind::Other:
      return where + " is not a regular file";
    case PathKind::File:
      break;
  }
  std::string text;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return where + " cannot be read";
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  // fread returns 0 both at the end and on an error, so the stream has to be asked which it was,
  // and before fclose ends its life.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return where + " cannot be read";
  const TomlDocument document = ReadToml(text);
  if (document.error) return ErrorText(where, *document.error);
  return ApplyConfigEntries(where, document.entries, out, origins);
}

}  // namespace

std::optional<std::string> CheckBoardName(std::string_view value) {
  bool printable = !value.empty();
  bool blank = true;
  for (char c : value) {
    // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
    // unsigned they fail the second.
    if (c < 0x20 || c > 0x7E) printable = false;
    if (c != ' ') blank = false;
  }
  if (!printable || blank || value.size() > assets::kClosingBoxMaxBoardName) {
    return "must be 1 to " + std::to_string(assets::kClosingBoxMaxBoardName) +
           " printable ASCII characters, not all spaces (the closing box has room for " +
           std::to_string(assets::kClosingBoxMaxBoardName) + ")";
  }
  return std::nullopt;
}

// In "(555)-013-2718" the brackets stand at 0 and 4, the hyphens at 5 and 9, and digits at 1-3,
// 6-8 and 10-13. A wrong length skips the loop, and the first misplaced character ends it.
std::optional<std::string> CheckBoardDialNumber(std::string_view value) {
  bool ok = value.size() == kDialNumberLength;
  for (size_t i = 0; ok && i < value.size(); ++i) {
    const char c = value[i];
    switch (i) {
      case 0:
        ok = c == '(';
        break;
      case 4:
        ok = c == ')';
        break;
      case 5:
      case 9:
        ok = c == '-';
        break;
      default:
        ok = IsDigit(c);
    }
  }
  if (!ok) return "must have the form (AAA)-NNN-NNNN with digits for A and N, e.g. (555)-013-2718";
  return std::nullopt;
}

std::optional<std::string> CheckGuestPassword(std::string_view value) {
  bool ok = value.size() == kPasswordLength;
  // Small letters are refused, not converted.
  for (char c : value) ok = ok && c >= 'A' && c <= 'Z';
  if (!ok) return "must be exactly 9 capital letters A to Z";
  return std::nullopt;
}

SettingsSources SettingsSources::Process() {
  SettingsSources sources;
  sources.getEnv = [](const char* name) -> std::optional<std::string> {
    // The value is copied because a later change to the environment may invalidate getenv's
    // pointer.
    if (const char* v = std::getenv(name)) return std::string(v);
    return std::nullopt;
  };
  // getcwd with a null buffer allocates one of the length needed (glibc, musl).
  if (char* directory = ::getcwd(nullptr, 0)) {
    sources.currentDirectory = directory;
    // The buffer comes from malloc and is ours to free. If getcwd fails, currentDirectory stays
    // empty and JoinPath yields a relative name.
    std::free(directory);
  }
  return sources;
}

std::optional<std::string> ResolveSettings(const LaunchOptions& options, Settings& out) {
  return ResolveSettings(options, out, SettingsSources::Process());
}

namespace {

// Error texts quote values from files, the environment and the command line; they go to a
// terminal, so anything outside printable ASCII is shown as \xNN instead of being sent.
std::string Printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    // Without the cast a byte such as 0xE9 could be negative and index outside kHex; with it the
    // byte gives 14 and 9, shown as \xE9.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F) {
      out += ch;
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Declared ahead for ResolveSettings; the unnamed namespaces of one source file are the same
// namespace, so the later definition is this function.
std::optional<std::string> Resolve(const LaunchOptions& options, Settings& out,
                                   const SettingsSources& sources);

}  // namespace

std::optional<std::string> ResolveSettings(const LaunchOptions& options, Settings& out,
                                           const SettingsSources& sources) {
  auto error = Resolve(options, out, sources);
  if (error) return Printable(*error);
  return std::nullopt;
}

namespace {

std::optional<std::string> Resolve(const LaunchOptions& options, Settings& out,
                                   const SettingsSources& sources) {
  Settings settings;
  std::string origins[3] = {"the built-in default", "the built-in default", "the built-in default"};
  // A config file the caller has already read takes the place of the search altogether, so
  // options.configFile is not consulted either.
  if (sources.config) {
    if (auto error =
            ApplyConfigEntries(sources.config->where, sources.config->entries, settings, origins)) {
      return error;
    }
  } else if (auto file = FindConfigFile(options, sources)) {
    if (auto error = ReadConfigFile(*file, settings, origins)) return error;
  }
  const std::optional<std::string> flags[3] = {options.boardName, options.boardNumber,
                                               options.guestPassword};
  for (size_t i = 0; i < std::size(kSettings); ++i) {
    // A variable that is set but empty still overrides the config file, and then fails its check
    // below.
    if (auto value = sources.getEnv(kSettings[i].envName)) {
      settings.*kSettings[i].member = *value;
      origins[i] = std::string("environment variable ") + kSettings[i].envName;
    }
    if (flags[i]) {
      settings.*kSettings[i].member = *flags[i];
      origins[i] = kSettings[i].flag;
    }
  }
  // Checking after the merge means a bad value that a later source overrides is not reported. A
  // failure reads like: BoardDialNumber "5550132718" from --board-number must have the form ...
  for (size_t i = 0; i < std::size(kSettings); ++i) {
    const std::string& value = settings.*kSettings[i].member;
    if (auto rule = kSettings[i].check(value)) {
      return std::string(kSettings[i].name) + " \"" + value + "\" from " + origins[i] + " " + *rule;
    }
  }
  if (options.sound) settings.SoundAnswer = 'Y';
  // Applied second, so noSound wins when both flags are given.
  if (options.noSound) settings.SoundAnswer = 'N';
  // Reached only on success, so a failed call leaves `out` untouched. The whole struct is
  // replaced: Door and HandOver must be set after this call, not before.
  out = settings;
  return std::nullopt;
}

}  // namespace

}  // namespace app
