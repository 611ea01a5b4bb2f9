// The board settings: where they come from, which source wins, and what is refused.

#include "app/settings.h"

#include <fstream>
#include <map>

#include "harness.h"
#include "tests/support/temp_directory.h"

namespace app_test {
namespace {

// A scratch home with a working directory, a config directory and an environment of our own.
struct Sources {
  // Resolve() works only on what lies below this directory and in env, so a test sets up each
  // source it wants to be seen.
  test_support::TempDirectory root{"settings"};
  std::map<std::string, std::string> env;

  // Makes two bare directories and no config file, and leaves XDG_CONFIG_HOME unset. A fresh
  // Sources therefore gives the built-in defaults until a test adds something.
  Sources() {
    fs::create_directories(root / "work");
    fs::create_directories(root / "home");
    env["HOME"] = (root / "home").string();
  }
  // Parents are created here because the xdg and .config directories don't exist until a file
  // needs them. A second write to the same path replaces the old text, which
  // ErrorTextsShowControlCodesAsText relies on.
  void Write(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // Resolve() can read the file. Binary mode keeps line ends as the test wrote them.
    std::ofstream(path, std::ios::binary) << text;
  }
  fs::path Local() const { return root / "work" / "quorvelin.toml"; }
  fs::path Xdg() const { return root / "xdg" / "quorvelin" / "config.toml"; }
  fs::path HomeConfig() const { return root / "home" / ".config" / "quorvelin" / "config.toml"; }

  // The lookup captures this and reads env only when called, so the result must not outlive the
  // Sources it came from.
  app::SettingsSources Get() const {
    app::SettingsSources s;
    s.getEnv = [this](const char* name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      // A variable set to "" comes back as an empty value, not as nullopt. The "empty name" case
      // needs that difference: the value must be refused, not skipped.
      return it->second;
    };
    s.currentDirectory = (root / "work").string();
    return s;
  }

  // Returns nullopt on success and the error text otherwise; the settings themselves arrive in
  // out.
  std::optional<std::string> Resolve(const app::LaunchOptions& options, app::Settings& out) const {
    return app::ResolveSettings(options, out, Get());
  }
};

TEST(Settings, BuiltInDefaultsAreValid) {
  Sources src;
  app::Settings s;
  ASSERT_EQ(src.Resolve({}, s), std::nullopt);
  EXPECT_EQ(s.BoardName, "Lumetra");
  EXPECT_EQ(s.BoardDialNumber, "(555)-013-2718");
  EXPECT_EQ(s.GuestPassword, "QUORVELIN");
  // SoundAnswer is an optional: unset means that no flag has answered the sound question in
  // advance.
  EXPECT_FALSE(s.SoundAnswer);
}

// The name is set in the file only, the number in file and environment, the password in all three.
// Each expectation thus shows one more step of the order, and the name shows that a later source
// leaves alone what it doesn't set.
TEST(Settings, FileThenEnvironmentThenFlagsEachOverrideTheEarlier) {
  Sources src;
  src.Write(src.Local(),
            "board_name = \"File Board\"\nboard_number = \"(111)-111-1111\"\n"
            "guest_password = \"FILEWORDS\"\n");
  src.env["QUORVELIN_BOARD_NUMBER"] = "(222)-222-2222";
  // Cut to nine letters because the password must be exactly nine capitals.
  src.env["QUORVELIN_GUEST_PASSWORD"] = "ENVIRONME";
  app::LaunchOptions options;
  options.guestPassword = "FLAGWORDS";
  app::Settings s;
  ASSERT_EQ(src.Resolve(options, s), std::nullopt);
  EXPECT_EQ(s.BoardName, "File Board");
  EXPECT_EQ(s.BoardDialNumber, "(222)-222-2222");
  EXPECT_EQ(s.GuestPassword, "FLAGWORDS");
}

// A site's quorvelin.toml is the receiver's config file too: the page's own keys are left to it.
TEST(Settings, TheWebPagesOwnKeysAreLeftToThePage) {
  // One page key is a string and the other a boolean. Both must pass, although an unknown key such
  // as 'board', or a number for guest_password, is refused.
  Sources src;
  src.Write(src.Local(),
            "board_name = \"Site Board\"\nsubmit_url = \"/applications\"\nurl_settings = false\n");
  app::Settings s;
  ASSERT_EQ(src.Resolve({}, s), std::nullopt);
  EXPECT_EQ(s.BoardName, "Site Board");
}

// Each row but the last leaves the lower-ranked files in place, so a file wins by rank and not
// because it is the only one. In the "~/.config" row the xdg file exists too, but without the
// variable it must not be found.
TEST(Settings, TheConfigFileIsTheFirstOfFlagLocalXdgAndHome) {
  struct Case {
    const char* what;
    // The first four say which files are written; xdgSet says separately whether XDG_CONFIG_HOME
    // points at the xdg directory.
    bool flag, local, xdg, home, xdgSet;
    const char* expected;
  };
  for (const Case& c :
       {Case{"flag wins", true, true, true, true, true, "Flag"},
        Case{"local next", false, true, true, true, true, "Local"},
        Case{"then XDG_CONFIG_HOME", false, false, true, true, true, "Xdg"},
        Case{"~/.config without XDG_CONFIG_HOME", false, false, true, true, false, "Home"},
        Case{"none: default", false, false, false, false, true, "Lumetra"}}) {
    Sources src;
    // Lies outside the three default places, so it can be found only through options.configFile.
    const fs::path flagFile = src.root / "elsewhere.toml";
    if (c.flag) src.Write(flagFile, "board_name = \"Flag\"\n");
    if (c.local) src.Write(src.Local(), "board_name = \"Local\"\n");
    if (c.xdg) src.Write(src.Xdg(), "board_name = \"Xdg\"\n");
    if (c.home) src.Write(src.HomeConfig(), "board_name = \"Home\"\n");
    if (c.xdgSet) src.env["XDG_CONFIG_HOME"] = (src.root / "xdg").string();
    app::LaunchOptions options;
    if (c.flag) options.configFile = flagFile.string();
    app::Settings s;
    ASSERT_EQ(src.Resolve(options, s), std::nullopt) << c.what;
    EXPECT_EQ(s.BoardName, c.expected) << c.what;
  }
}

TEST(Settings, SoundFlagsAnswerTheQuestion) {
  Sources src;
  app::LaunchOptions options;
  app::Settings s;
  options.sound = true;
  ASSERT_EQ(src.Resolve(options, s), std::nullopt);
  EXPECT_EQ(s.SoundAnswer, 'Y');
  // Clears the sound flag first; otherwise both flags would be set for the second call.
  options = {};
  options.noSound = true;
  ASSERT_EQ(src.Resolve(options, s), std::nullopt);
  EXPECT_EQ(s.SoundAnswer, 'N');
}

// Every refusal names the setting, where the value came from, and the rule.
TEST(Settings, BadValuesAreRefusedWithTheSettingTheSourceAndTheRule) {
  struct Case {
    const char* what;
    // nullopt leaves the flag out, while an empty file text below means that no config file is
    // written.
    std::optional<std::string> flagName, flagNumber, flagPassword;
    std::map<std::string, std::string> env;
    std::string file;
    std::vector<std::string> mentions;
  };
  // Lengths sit right beside the limits: a name of 20 characters against 19, passwords of 8 and 10
  // letters against 9. The accented name is written as a valid TOML escape, so it is the name rule
  // that refuses it and not the reader.
  const Case cases[] = {
      {"name too long for the closing box",
       "Twenty Characters!!!",
       {},
       {},
       {},
       "",
       {"BoardName", "--board-name", "1 to 19 printable"}},
      {"empty name",
       {},
       {},
       {},
       {{"QUORVELIN_BOARD_NAME", ""}},
       "",
       {"BoardName", "environment variable QUORVELIN_BOARD_NAME", "printable"}},
      {"only spaces", "   ", {}, {}, {}, "", {"BoardName", "not all spaces"}},
      {"control character", "Tab\tBoard", {}, {}, {}, "", {"BoardName", "printable ASCII"}},
      {"not ASCII",
       {},
       {},
       {},
       {},
       "board_name = \"Caf\\u00e9\"\n",
       {"BoardName", "config file", "printable ASCII"}},
      {"number without area code brackets",
       {},
       "555-013-2718",
       {},
       {},
       "",
       {"BoardDialNumber", "--board-number", "(AAA)-NNN-NNNN"}},
      {"number with a space", {}, "(555) 013-2718", {}, {}, "", {"BoardDialNumber"}},
      {"number with a letter",
       {},
       {},
       {},
       {{"QUORVELIN_BOARD_NUMBER", "(555)-013-27l8"}},
       "",
       {"BoardDialNumber", "QUORVELIN_BOARD_NUMBER"}},
      {"number one digit short", {}, "(555)-013-271", {}, {}, "", {"BoardDialNumber"}},
      {"lower-case password",
       {},
       {},
       "quorvelin",
       {},
       "",
       {"GuestPassword", "--guest-password", "9 capital letters"}},
      {"eight letters", {}, {}, "QUORVELI", {}, "", {"GuestPassword"}},
      {"ten letters",
       {},
       {},
       {},
       {},
       "guest_password = \"QUORVELINS\"\n",
       {"GuestPassword", "config file", "9 capital letters"}},
      {"a digit",
       {},
       {},
       {},
       {{"QUORVELIN_GUEST_PASSWORD", "QUORVEL1N"}},
       "",
       {"GuestPassword", "QUORVELIN_GUEST_PASSWORD"}},
      {"TOML syntax",
       {},
       {},
       {},
       {},
       "board_name = \"unterminated\n",
       {"config file", "quorvelin.toml:1:"}},
      {"unknown key", {}, {}, {}, {}, "board = \"x\"\n", {"unknown setting 'board'"}},
      {"not a string",
       {},
       {},
       {},
       {},
       "guest_password = 123456789\n",
       {"guest_password must be a string"}},
  };
  for (const Case& c : cases) {
    Sources src;
    // Adds to the environment instead of replacing it, so HOME stays set.
    for (const auto& [k, v] : c.env) src.env[k] = v;
    if (!c.file.empty()) src.Write(src.Local(), c.file);
    app::LaunchOptions options;
    options.boardName = c.flagName;
    options.boardNumber = c.flagNumber;
    options.guestPassword = c.flagPassword;
    app::Settings s;
    // A marker that is neither the default nor a value from the table. It must survive even when
    // only the password is bad, so settings may be stored only after every check has passed.
    s.BoardName = "untouched";
    const auto error = src.Resolve(options, s);
    ASSERT_TRUE(error.has_value()) << c.what;
    for (const std::string& m : c.mentions) {
      EXPECT_NE(error->find(m), std::string::npos) << c.what << ": " << *error;
    }
    EXPECT_EQ(s.BoardName, "untouched") << c.what << ": nothing is taken from a refused set";
  }
}

// Only a file asked for by name has to exist; BuiltInDefaultsAreValid shows that the default
// places may all be empty.
TEST(Settings, AMissingConfigFileNamedOnTheCommandLineIsAnError) {
  Sources src;
  app::LaunchOptions options;
  options.configFile = (src.root / "nowhere.toml").string();
  app::Settings s;
  const auto error = src.Resolve(options, s);
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("nowhere.toml"), std::string::npos) << *error;
}

TEST(Settings, ANineteenCharacterNameFitsTheClosingBox) {
  Harness h;
  h.settings.BoardName = "The Nineteen Chars!";
  ASSERT_EQ(h.settings.BoardName.size(), 19u);
  ASSERT_EQ(app::CheckBoardName(h.settings.BoardName), std::nullopt);
  const Outcome out = h.Run(Script("1<F10>ab<Enter><Dump>"));
  ASSERT_EQ(out.screens.size(), 1u);
  // Columns 20 to 64 are 45 cells, and the text fills them exactly: 7 up to the name, 19 for the
  // name, 19 after it. A twentieth character would push the text into the border at column 65.
  EXPECT_EQ(out.screens[0].Text(14, 20, 64),
            Cp437("┌ Call THE NINETEEN CHARS! At [555]-013-2718 "));
  EXPECT_EQ(out.screens[0].Text(14, 65, 65), Cp437("║"));
}

}  // namespace
}  // namespace app_test

namespace app_test {
namespace {

// A bad value is quoted in the error, which goes to the user's terminal: control codes from a
// config file or a flag must arrive as text, not as escape sequences.
TEST(Settings, ErrorTextsShowControlCodesAsText) {
  Sources sources;
  // The control codes are written as TOML escapes because the reader refuses raw ones. Decoded,
  // they reach the name check as real bytes, which its error must turn back into text.
  sources.Write(sources.Local(), "board_name = \"x\\u001b]0;owned\\u0007\\u001b[2J\"\n");
  app::Settings settings;
  auto error = sources.Resolve({}, settings);
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("x\\x1B]0;owned\\x07\\x1B[2J"), std::string::npos) << *error;
  // Also rules out line breaks and bytes from 0x80 up, whether char is signed or not.
  for (char c : *error) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << static_cast<int>(c);

  // The key takes another way into the message than the value: it is quoted as an unknown setting.
  sources.Write(sources.Local(), "\"key\\u001b[2J\" = \"x\"\n");
  error = sources.Resolve({}, settings);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->find('\x1b'), std::string::npos) << *error;
}

}  // namespace
}  // namespace app_test
