// The sessions the screens ask, on a real directory: what the PC's and a door's decide at
// start-up, on a fresh form, before and after the file is written, and for the closing box.

#include "app/session_policy.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/application_file.h"
#include "pc/dos.h"
#include "tests/support/temp_directory.h"

namespace {

using test_support::TempDirectory;

// The temporary stream is closed at the end of the statement, so the file is complete on disk
// before anything looks for it.
void Touch(const std::filesystem::path& path) { std::ofstream(path) << "x"; }

// Setting Door is what makes MakeSessionPolicy return a door's session; default settings give the
// PC's.
app::Settings DoorSettings(std::string alias, unsigned node) {
  app::Settings settings;
  settings.Door = app::DoorSettings{std::move(alias), node};
  return settings;
}

// The row without an alias shows that Door being set decides the kind of session, not the alias:
// the handle offered is empty, but the node and the BBS prompt remain.
TEST(SessionPolicy, EachSessionsAnswers) {
  struct Case {
    const char* what;
    app::Settings settings;
    bool consoleLines, sound;
    std::string handle;
    std::optional<unsigned> node;
    std::optional<std::string> received;  // for "AB-CODE.APP"
    std::string prompt;
  };
  const Case cases[] = {
      {"at the PC",
       {},
       true,
       true,
       "",
       std::nullopt,
       std::nullopt,
       " Hit ESC For Main Menu, Any Other Key To Exit To DOS "},
      {"a door", DoorSettings("Vesk", 7), false, false, "Vesk", 7u, "AB-CODE.APP",
       " Hit ESC For Main Menu, Any Other Key To Exit To BBS "},
      {"a door whose caller has no alias", DoorSettings("", 2), false, false, "", 2u, "AB-CODE.APP",
       " Hit ESC For Main Menu, Any Other Key To Exit To BBS "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto session = app::MakeSessionPolicy(c.settings);
    EXPECT_EQ(session->ShowsConsoleLines(), c.consoleLines);
    EXPECT_EQ(session->MayPlaySound(), c.sound);
    EXPECT_EQ(session->OfferedHandle(), c.handle);
    EXPECT_EQ(session->SharedDirectoryNode(), c.node);
    EXPECT_EQ(session->ReceivedAs("AB-CODE.APP"), c.received);
    EXPECT_EQ(session->ClosingPrompt(), c.prompt);
    // DOS and BBS have the same length, so both prompts come to 53 characters, counting the space
    // at each end. A change of wording has to keep that width.
    EXPECT_EQ(session->ClosingPrompt().size(), 53u) << "the prompt's cells under the box";
  }
}

TEST(SessionPolicy, AtThePcTheBoardHasTheFileOnlyWhenTheHostHandedItOver) {
  std::vector<std::string> handedOver;
  app::Settings settings;
  // The handler captures this by reference, so the test can change the board's answer between two
  // calls on the same session. It starts empty, which means the board did not take the file.
  std::optional<std::string> boardSays;
  settings.HandOver = [&](std::string_view name) {
    handedOver.emplace_back(name);
    return boardSays;
  };
  const auto session = app::MakeSessionPolicy(settings);
  EXPECT_EQ(session->ReceivedAs("AB-CODE.APP"), std::nullopt) << "the board did not take it";
  boardSays = "AB-CODE.APP";
  EXPECT_EQ(session->ReceivedAs("AB-CODE.APP"), "AB-CODE.APP");
  // Two entries show that each ReceivedAs call asks the host again; an earlier refusal is not
  // remembered.
  EXPECT_EQ(handedOver, (std::vector<std::string>{"AB-CODE.APP", "AB-CODE.APP"}));
  // Handing the file over does not make this a door: the prompt still says DOS.
  EXPECT_EQ(session->ClosingPrompt(), " Hit ESC For Main Menu, Any Other Key To Exit To DOS ");
}

TEST(SessionPolicy, ADoorShowsTheNextFreeNameAndThePcTheFilesOwn) {
  TempDirectory dir("session");
  Touch(dir / "AB-CODE.APP");
  pc::Dos dos(dir.Path());
  const auto pcSession = app::MakeSessionPolicy({});
  const auto door = app::MakeSessionPolicy(DoorSettings("Vesk", 3));
  EXPECT_EQ(pcSession->ExpectedName(dos, "AB-CODE.APP"), "AB-CODE.APP") << "replaced";
  const std::string free = door->ExpectedName(dos, "AB-CODE.APP");
  EXPECT_NE(free, "AB-CODE.APP") << "another caller's file is kept";
  // Both calls must find the same name, which also shows that ExpectedName only looks: had it
  // created the file, FreeFileName would have moved on to a later name.
  EXPECT_EQ(free, app::FreeFileName(dos, "AB-CODE.APP"));
  EXPECT_EQ(door->ExpectedName(dos, "CD-CODE.APP"), "CD-CODE.APP") << "a free name stays";
}

TEST(SessionPolicy, ADoorTidiesOnlyItsOwnNodesTemporaryFile) {
  TempDirectory dir("session");
  Touch(dir / app::NodeTemporaryName(3));
  Touch(dir / app::NodeTemporaryName(4));
  pc::Dos dos(dir.Path());
  // The PC's session has to go first. Once node 3's door has tidied up, its file is gone and there
  // would be nothing left to show that the PC leaves it alone.
  app::MakeSessionPolicy({})->TidyUp(dos);
  EXPECT_TRUE(std::filesystem::exists(dir / app::NodeTemporaryName(3))) << "the PC leaves it";
  app::MakeSessionPolicy(DoorSettings("Vesk", 3))->TidyUp(dos);
  EXPECT_FALSE(std::filesystem::exists(dir / app::NodeTemporaryName(3)));
  // Node 4's file must survive, because in a shared directory another session may still be writing
  // to it.
  EXPECT_TRUE(std::filesystem::exists(dir / app::NodeTemporaryName(4))) << "another node's";
}

}  // namespace
