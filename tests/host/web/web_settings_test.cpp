// The page's settings: the site's quorvelin.toml with its submit_url, and the address's
// parameters, checked with the program's rules and messages.

#include "host/web/web_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Each test gets a directory of its own and one PageSettings that every Resolve call in that test
// writes to. Values from an earlier call are therefore still there when the next one starts, which
// several tests use to show what a call resets or leaves alone.
class PageSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name keeps the directories apart when several tests run at the same time; without
    // it one test's TearDown could delete the directory another is using.
    dir_ = fs::temp_directory_path() /
           ("quorvelin-web-settings-" +
            std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // `file` is the text of the site's file, not a path, and nullopt stands for a site without one.
  // The result is nullopt on success, otherwise the error message; the settings themselves arrive
  // in settings_.
  std::optional<std::string> Resolve(std::optional<std::string> file,
                                     std::vector<std::string> parameters) {
    return host::web::ResolvePageSettings(file, parameters, dir_.string(), settings_);
  }
  // How messages name the site's file as the source of a value. The path is only text here: most
  // tests never create a file there.
  std::string Where() const { return "config file " + (dir_ / "quorvelin.toml").string(); }

  fs::path dir_;
  host::web::PageSettings settings_;
};

TEST_F(PageSettingsTest, WithoutFileOrParametersTheProgramsDefaultsApply) {
  ASSERT_EQ(Resolve(std::nullopt, {}), std::nullopt);
  const app::Settings defaults;
  EXPECT_EQ(settings_.board.BoardName, defaults.BoardName);
  EXPECT_EQ(settings_.board.BoardDialNumber, defaults.BoardDialNumber);
  EXPECT_EQ(settings_.board.GuestPassword, defaults.GuestPassword);
  // With no sound parameter the answer stays unset, which differs from both 'Y' and 'N'.
  EXPECT_EQ(settings_.board.SoundAnswer, std::nullopt);
  EXPECT_EQ(settings_.submitUrl, "");
}

TEST_F(PageSettingsTest, TheAddressOverridesTheSitesFileAndOtherParametersAreLeftAlone) {
  // The last parameter has no '=' and so no value, which breaks the rule of 1 to 19 characters.
  // The good board-name earlier in the list does not save the call.
  ASSERT_EQ(Resolve("board_name = \"From File\"\nguest_password = \"FILEPASSW\"\n",
                    {"board-name=Night Desk", "utm_source=mail", "board-number=(555)-010-2020",
                     "sound=no", "board-name"}),
            "BoardName \"\" from --board-name must be 1 to 19 printable ASCII characters, not all "
            "spaces (the closing box has room for 19)");
  // The same input without the bare name succeeds. Both sources give a board name and the address
  // wins; the guest password is only in the file, so the file's value stays.
  ASSERT_EQ(Resolve("board_name = \"From File\"\nguest_password = \"FILEPASSW\"\n",
                    {"board-name=Night Desk", "utm_source=mail", "board-number=(555)-010-2020",
                     "sound=no"}),
            std::nullopt);
  EXPECT_EQ(settings_.board.BoardName, "Night Desk");
  EXPECT_EQ(settings_.board.BoardDialNumber, "(555)-010-2020");
  EXPECT_EQ(settings_.board.GuestPassword, "FILEPASSW");
  EXPECT_EQ(settings_.board.SoundAnswer, 'N');
  // One note, although utm_source was also in the failed call above: notes do not pile up from
  // call to call.
  ASSERT_EQ(settings_.notes.size(), 1u);
  EXPECT_EQ(settings_.notes[0],
            "unknown parameter 'utm_source' in the page address, left alone (the parameters are "
            "board-name, board-number, guest-password and sound)");
}

TEST_F(PageSettingsTest, AMisspeltParameterIsNamedAndChangesNothing) {
  // Names must match exactly. The file's spelling with an underscore and a capital S are both
  // unknown in the address, which earns a note each but is no error.
  ASSERT_EQ(Resolve(std::nullopt, {"board_name=Elsewhere", "Sound=no"}), std::nullopt);
  EXPECT_EQ(settings_.board.BoardName, app::Settings().BoardName);
  EXPECT_EQ(settings_.board.SoundAnswer, std::nullopt);
  ASSERT_EQ(settings_.notes.size(), 2u);
  EXPECT_TRUE(settings_.notes[0].starts_with("unknown parameter 'board_name' in the page address"));
  EXPECT_TRUE(settings_.notes[1].starts_with("unknown parameter 'Sound' in the page address"));
}

TEST_F(PageSettingsTest, UrlSettingsFalseKeepsTheSitesBoardButNotTheVisitorsSound) {
  const std::string file =
      "board_name = \"Home Board\"\nboard_number = \"(555)-010-2020\"\nurl_settings = false\n";
  // All four names are known, so the outcome rests on url_settings alone: the three board values
  // are refused and sound still gets through.
  ASSERT_EQ(Resolve(file, {"board-name=Other", "board-number=(555)-666-0000",
                           "guest-password=ABCDEFGHI", "sound=no"}),
            std::nullopt);
  EXPECT_EQ(settings_.board.BoardName, "Home Board");
  EXPECT_EQ(settings_.board.BoardDialNumber, "(555)-010-2020");
  EXPECT_EQ(settings_.board.GuestPassword, app::Settings().GuestPassword);
  EXPECT_EQ(settings_.board.SoundAnswer, 'N');
  // One note for each refused parameter, in the order of the address, so notes[1] is about
  // board-number.
  ASSERT_EQ(settings_.notes.size(), 3u);
  EXPECT_EQ(settings_.notes[1],
            "the page address's board-number was left alone: the site's quorvelin.toml has "
            "url_settings = false");
  // Bad values the address cannot set are not even looked at.
  EXPECT_EQ(Resolve(file, {"board-number=123"}), std::nullopt);
  // True, or left out, lets the address set them as before.
  ASSERT_EQ(Resolve("url_settings = true\n", {"board-name=Other"}), std::nullopt);
  EXPECT_EQ(settings_.board.BoardName, "Other");
  // The notes about refused parameters from the calls before are gone.
  EXPECT_TRUE(settings_.notes.empty());
  // A string, an integer and an array: nothing but a TOML boolean is accepted, and no value is
  // converted to one.
  for (const char* value : {"\"false\"", "0", "[false]"}) {
    EXPECT_EQ(Resolve(std::string("url_settings = ") + value + "\n", {}),
              Where() + ": url_settings must be true or false")
        << value;
  }
}

TEST_F(PageSettingsTest, SoundIsYesOrNo) {
  ASSERT_EQ(Resolve(std::nullopt, {"sound=yes"}), std::nullopt);
  EXPECT_EQ(settings_.board.SoundAnswer, 'Y');
  // Only the words count; 1 is not taken as yes.
  EXPECT_EQ(Resolve(std::nullopt, {"sound=1"}),
            "sound \"1\" from the page address must be yes or no");
}

TEST_F(PageSettingsTest, BadValuesGiveTheProgramsMessagesAndLeaveTheSettingsAlone) {
  // A marker that is neither a default nor a value in the inputs below. If a failing call wrote
  // defaults or part of its result to settings_, the check at the end would find it changed.
  settings_.board.BoardName = "untouched";
  EXPECT_EQ(
      Resolve(std::nullopt, {"guest-password=SHORT"}),
      "GuestPassword \"SHORT\" from --guest-password must be exactly 9 capital letters A to Z");
  // The area code is missing. The message has the same form as for a parameter but names the file
  // as the source, where the case above names --guest-password.
  EXPECT_EQ(Resolve("board_number = \"555-0101\"\n", {}),
            "BoardDialNumber \"555-0101\" from " + Where() +
                " must have the form (AAA)-NNN-NNNN with digits for A and N, e.g. (555)-013-2718");
  // A wrong type is reported under the file's key, board_name, while a wrong value is reported
  // under the setting's name, as BoardDialNumber above.
  EXPECT_EQ(Resolve("board_name = 5\n", {}),
            Where() + ": board_name must be a string in double quotes");
  EXPECT_EQ(Resolve("colour = \"red\"\n", {}),
            Where() +
                ": unknown setting 'colour' (the settings are board_name, board_number and "
                "guest_password)");
  EXPECT_EQ(settings_.board.BoardName, "untouched");
}

TEST_F(PageSettingsTest, ASubmitUrlOverSeveralLinesOrWithACommentLeavesNothingBehind) {
  // TOML drops a line break directly after the opening quotes, so the value is /upload alone. The
  // entry covers two lines, and board_name after it must still be read: a leftover second line
  // would not parse.
  ASSERT_EQ(Resolve("submit_url = \"\"\"\n/upload\"\"\"\nboard_name = \"Night Desk\"\n", {}),
            std::nullopt);
  EXPECT_EQ(settings_.submitUrl, "/upload");
  EXPECT_EQ(settings_.board.BoardName, "Night Desk");
  // The unknown key on the next line is the only complaint, so neither the submit_url entry nor
  // its comment reached the check for unknown settings.
  EXPECT_EQ(Resolve("submit_url = \"/upload\"   # the board's form\nkey = 1\n", {}),
            Where() +
                ": unknown setting 'key' (the settings are board_name, "
                "board_number and guest_password)");
}

TEST_F(PageSettingsTest, AFileThatDoesNotParseIsReportedWithItsLineAndColumn) {
  // The value on the third line lacks its quotes. The blank second line counts, so the message
  // must say 3.
  const auto error = Resolve("board_name = \"Lumetra\"\n\nboard_number = (555\n", {});
  ASSERT_TRUE(error.has_value());
  // rfind with position 0 can match only at the start, so this tests a prefix: path and line are
  // fixed, the column and the parser's wording are left open.
  EXPECT_EQ(error->rfind(Where() + ":3:", 0), 0u) << *error;
}

TEST_F(PageSettingsTest, TheSubmitUrlIsThePagesOwnKey) {
  ASSERT_EQ(Resolve("board_name = \"Board One\"\nsubmit_url = \"/upload\"\n", {}), std::nullopt);
  EXPECT_EQ(settings_.submitUrl, "/upload");
  EXPECT_EQ(settings_.board.BoardName, "Board One");
  // The program's reader never sees it (it would be an unknown setting), and nothing is written.
  EXPECT_FALSE(fs::exists(dir_ / "quorvelin.toml"));
}

TEST_F(PageSettingsTest, TheSubmitUrlIsASitePathOrAnHttpAddress) {
  // A path from the site's root and both web schemes, with a port as well, are kept exactly as
  // written.
  for (const char* good : {"/upload", "https://board.example/apply", "http://127.0.0.1:9/x"}) {
    EXPECT_EQ(Resolve(std::string("submit_url = \"") + good + "\"\n", {}), std::nullopt) << good;
    EXPECT_EQ(settings_.submitUrl, good);
  }
  // Among these are other schemes, a path without its leading slash and an address with a space in
  // it.
  for (const char* bad :
       {"javascript:alert(1)", "ftp://board.example/", "upload", "https://board.example/a b", ""}) {
    EXPECT_EQ(Resolve(std::string("submit_url = \"") + bad + "\"\n", {}),
              std::string("submit_url \"") + bad + "\" from " + Where() +
                  " must be a path on the site or an http:// or https:// address")
        << bad;
  }
  // A value of the wrong type gets the message about quotes, not the one about paths and
  // addresses.
  EXPECT_EQ(Resolve("submit_url = 1\n", {}),
            Where() + ": submit_url must be a string in double quotes");
}

TEST_F(PageSettingsTest, OnlyTheSitesFileIsRead) {
  ASSERT_EQ(Resolve("board_name = \"Old One\"\n", {}), std::nullopt);
  // Without a file the defaults come back, so "Old One" from the call before must not linger in
  // settings_.
  ASSERT_EQ(Resolve(std::nullopt, {}), std::nullopt);
  EXPECT_EQ(settings_.board.BoardName, app::Settings{}.BoardName);
  // A file lying in the directory is not the site's.
  std::ofstream(dir_ / "quorvelin.toml") << "board_name = \"Stray\"\n";
  // The directory is handed to the call and now holds a file of the right name, yet its board name
  // is not picked up: only the text passed in counts.
  ASSERT_EQ(Resolve(std::nullopt, {}), std::nullopt);
  EXPECT_EQ(settings_.board.BoardName, app::Settings{}.BoardName);
}

}  // namespace
