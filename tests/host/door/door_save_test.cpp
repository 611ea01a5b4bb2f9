// The door binary with a save directory that fights back: a link of the application's name that
// leads nowhere (the name a board's clean-up script or an earlier crash may leave). The caller's
// application takes the next free name and the closing box says so; and in every state of the
// session, before and after that save, a signal or the caller's lost carrier ends the door at
// once, leaving no temporary file. A temporary file this node left when it was killed earlier is
// removed at start.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/host/door/door_process.h"
#include "tests/support/name_kinds.h"
#include "tests/support/temp_directory.h"

namespace {

using door_test::BbsTerminal;
using door_test::DoorProcess;
using door_test::Fixture;
using door_test::Link;
using test_support::TempDirectory;
using namespace std::chrono_literals;

// Stage of the session at which it is ended.
enum class Stage { Menu, Form, AbbreviationBox, ClosingBox };

bool Shows(std::string_view wire, std::string_view text) {
  BbsTerminal term(BbsTerminal::Wrap::Immediate);
  term.Feed(wire);
  for (int y = 0; y < BbsTerminal::kRows; ++y) {
    if (term.RowText(y).find(text) != std::string::npos) return true;
  }
  return false;
}

bool WaitForScreen(DoorProcess& door, std::string_view text) {
  const bool shown = door.WaitFor([&](std::string_view out) { return Shows(out, text); });
  if (!shown) ADD_FAILURE() << "never shown: " << text;
  return shown;
}

// The local fixture's caller (node 3) on standard I/O, saving into `save`.
std::vector<std::string> Args(const TempDirectory& save, std::vector<std::string> more = {}) {
  std::vector<std::string> args{"--door", Fixture("local/DOOR32.SYS").string(), "--save-dir",
                                save.Path().string()};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

bool Reach(DoorProcess& door, Stage stage) {
  if (!WaitForScreen(door, "3. Coder")) return false;
  if (stage == Stage::Menu) return true;
  door.Type("3");
  if (!WaitForScreen(door, "Handle / Alias: Vesk")) return false;
  if (stage == Stage::Form) return true;
  door.Type("\x1b[21~");
  if (!WaitForScreen(door, "Abbreviation For Yourself")) return false;
  door.Type("ab");
  if (!WaitForScreen(door, "[ab.]")) return false;
  if (stage == Stage::AbbreviationBox) return true;
  door.Type("\r");
  return WaitForScreen(door, "Saved As AB-CODE.AP1");
}

struct EndCase {
  const char* name;
  Stage stage;
  int signal;  // 0: the caller hangs up
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class DanglingLinkInTheSaveDirectory : public ::testing::TestWithParam<EndCase> {};

TEST_P(DanglingLinkInTheSaveDirectory, TheDoorEndsAtOnceInEveryState) {
  const EndCase& c = GetParam();
  TempDirectory save, elsewhere("elsewhere");
  test_support::MakeNameOfKind(test_support::NameKindFixture::DanglingLink, save.Path(),
                               "AB-CODE.APP", elsewhere.Path());
  DoorProcess door(Link::Stdio, Args(save), save.Path());
  ASSERT_TRUE(Reach(door, c.stage));
  if (c.signal == 0) {
    door.HangUp();
  } else {
    door.Signal(c.signal);
  }
  // Promptly: well within a second of the signal, whatever the door was doing.
  EXPECT_EQ(door.WaitExit(1s), c.signal == 0 ? 128 + SIGHUP : 128 + c.signal) << door.Errors();
  std::vector<std::string> expected{"AB-CODE.APP"};
  if (c.stage == Stage::ClosingBox) expected.insert(expected.begin(), "AB-CODE.AP1");
  EXPECT_EQ(save.Files(), expected) << "no temporary file left";
  EXPECT_EQ(test_support::DescribeName(save / "AB-CODE.APP"),
            "link -> " + (elsewhere / "nowhere" / "x").string());
  if (c.stage == Stage::ClosingBox) {
    const auto file = save.File("AB-CODE.AP1");
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->ends_with("Please make sure your enclosed information is valid.\r\n"));
  }
}

const EndCase kEnds[] = {
    {"SigtermInTheMenu", Stage::Menu, SIGTERM},
    {"SigtermInAForm", Stage::Form, SIGTERM},
    {"SigtermInTheAbbreviationBox", Stage::AbbreviationBox, SIGTERM},
    {"SigtermInTheClosingBox", Stage::ClosingBox, SIGTERM},
    {"SighupInTheClosingBox", Stage::ClosingBox, SIGHUP},
    {"SigintInTheClosingBox", Stage::ClosingBox, SIGINT},
    {"HangUpInTheClosingBox", Stage::ClosingBox, 0},
};

INSTANTIATE_TEST_SUITE_P(Ends, DanglingLinkInTheSaveDirectory, ::testing::ValuesIn(kEnds),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(DanglingLinkInTheSaveDirectory, TheIdleLimitStillEndsTheSessionAfterTheSave) {
  TempDirectory save, elsewhere("elsewhere");
  test_support::MakeNameOfKind(test_support::NameKindFixture::DanglingLink, save.Path(),
                               "AB-CODE.APP", elsewhere.Path());
  DoorProcess door(Link::Stdio, Args(save, {"--idle-minutes", "0.05"}), save.Path());
  ASSERT_TRUE(Reach(door, Stage::ClosingBox));
  ASSERT_TRUE(WaitForScreen(door, "No key for 3 seconds: the door has closed."));
  EXPECT_EQ(door.WaitExit(5s), 0) << door.Errors();
  EXPECT_EQ(save.Files(), (std::vector<std::string>{"AB-CODE.AP1", "AB-CODE.APP"}));
}

// Node 3 (the local fixture's) was killed while saving: its temporary files are still there. This
// session removes them at start; node 4's file is not touched.
TEST(NodeTemporaryFile, LeftByAKilledSessionIsRemovedAtStart) {
  TempDirectory save;
  save.Write("QVN00003.$$$", "half an applica");
  save.Write("QVN00003.$01", "half another");
  save.Write("QVN00004.$$$", "node 4 is saving");
  DoorProcess door(Link::Stdio, Args(save), save.Path());
  ASSERT_TRUE(WaitForScreen(door, "3. Coder"));
  EXPECT_EQ(save.Files(), (std::vector<std::string>{"QVN00004.$$$"}));
  door.HangUp();
  EXPECT_EQ(door.WaitExit(5s), 128 + SIGHUP) << door.Errors();
  EXPECT_EQ(save.File("QVN00004.$$$"), "node 4 is saving");
}

}  // namespace
