#pragma once
// The board the application is uploaded to, as the application file and the closing box show it,
// and how it is configured: built-in defaults, then a TOML file, then environment variables, then
// command-line flags, each later source overriding the earlier ones.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/door_mode.h"
#include "app/toml_reader.h"

namespace app {

struct Settings {
  // The board's name in mixed case; upper-cased in the closing box. Printable ASCII, 1 to 19
  // characters (the closing box's call line has room for 19).
  std::string BoardName = "Lumetra";
  // (AAA)-NNN-NNNN, 14 characters.
  std::string BoardDialNumber = "(555)-013-2718";
  // Nine capital letters.
  std::string GuestPassword = "QUORVELIN";
  // The answer to the start-up sound question when given on the command line ('Y' or 'N'
  // instead of asking); none: ask.
  std::optional<char> SoundAnswer;
  // Set when the program runs as a BBS door: the session is then a DoorSession (door_session.h),
  // which decides what differs from a run at the PC.
  std::optional<DoorSettings> Door;
  // Set by a host that sends the written file on to the board itself (the web page's
  // submit_url): called with the file's name once it is written, before the closing box; returns
  // the name the board saved it as, or nullopt when the board did not take it. With a name the
  // closing box says the board has the application, as in door mode.
  std::function<std::optional<std::string>(std::string_view fileName)> HandOver;
};

// What the command line says; unset fields leave the value of the earlier sources.
struct LaunchOptions {
  std::string configFile;  // --config: empty for the usual places
  std::optional<std::string> boardName, boardNumber, guestPassword;
  bool sound = false, noSound = false;
};

// Where the settings come from besides the command line. The defaults read the process's
// environment and current directory.
struct SettingsSources {
  std::function<std::optional<std::string>(const char* name)> getEnv;
  std::string currentDirectory;  // where quorvelin.toml is looked for
  // A config file its caller has read already (the web page's quorvelin.toml): `where` names it
  // in errors ("config file quorvelin.toml"), `entries` are its keys. Set: no file is looked
  // for or read.
  struct ConfigFile {
    std::string where;
    std::vector<TomlEntry> entries;
  };
  std::optional<ConfigFile> config;
  static SettingsSources Process();
};

// Fills `out` from the defaults, the config file, the environment and `options`, and checks every
// value. Returns an error text (the setting, where it came from and the rule it breaks) when a
// value is bad or the config file cannot be read; the program then stops with exit code 2.
std::optional<std::string> ResolveSettings(const LaunchOptions& options, Settings& out);
std::optional<std::string> ResolveSettings(const LaunchOptions& options, Settings& out,
                                           const SettingsSources& sources);

// The individual rules; each returns the rule's text when `value` breaks it.
std::optional<std::string> CheckBoardName(std::string_view value);
std::optional<std::string> CheckBoardDialNumber(std::string_view value);
std::optional<std::string> CheckGuestPassword(std::string_view value);

}  // namespace app
