// The application in door mode on the headless host: the caller's alias offered as the Handle,
// no console lines and no sound at start-up, the closing box naming the file written, and a file
// another caller left never overwritten, even when it appears while this one is being written.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/application_file.h"
#include "app/door_mode.h"
#include "app/positions.h"
#include "tests/app/harness.h"

namespace {

using app_test::Harness;
using app_test::Outcome;

// From the Coder form on: the Handle accepted as offered, a real name, F10, abbreviation AB, a
// dump of the closing box, and a key that leaves it.
const std::string kForm = "<Enter>Mara Quill<F10>ab<Enter><Dump>x";

Outcome RunScript(Harness& h, const std::string& script) { return h.Run(app_test::Script(script)); }

// `length` cells of row `row` from column `column`.
std::string At(const app_test::Screen& s, int row, int column, size_t length) {
  return s.Text(row, column, column + static_cast<int>(length) - 1);
}

void ExpectAt(const app_test::Screen& s, int row, int column, const std::string& text) {
  EXPECT_EQ(At(s, row, column, text.size()), text) << "row " << row << ", column " << column;
}

std::string Pad(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

void DoorMode(Harness& h, std::string alias = "Vesk", unsigned node = 3) {
  h.settings.Door = app::DoorSettings{std::move(alias), node};
}

TEST(DoorAlias, SanitisedForScreenAndFile) {
  struct Case {
    const char* what;
    std::string raw;
    std::string alias;
  };
  const Case cases[] = {
      {"plain", "Vesk", "Vesk"},
      {"escape sequences lose their ESC and BEL", "\x1b[2J\x1b]0;x\x07Vesk", "[2J]0;xVesk"},
      {"control bytes, DEL and FFh dropped",
       "V\x01"
       "e\x7Fs\xFFk\r\n\t",
       "Vesk"},
      {"CP437 letters kept", "J\x81rgen", "J\x81rgen"},
      {"UTF-8 converted to CP437", "J\xC3\xBCrgen \xE2\x96\x91", "J\x81rgen \xB0"},
      {"UTF-8 without a CP437 character: that character dropped", "Ve\xF0\x9F\x98\x80sk", "Vesk"},
      {"broken UTF-8 is CP437", "J\xC3(rgen", "J\xC3(rgen"},
      {"blanks trimmed", "   Vesk  ", "Vesk"},
      {"only blanks", "    ", ""},
      {"cut to the Handle field, no blank left at the end", std::string(42, 'x') + " and more",
       std::string(42, 'x')},
      {"long text cut at 43", std::string(60, 'y'), std::string(43, 'y')},
  };
  for (const Case& c : cases) EXPECT_EQ(app::SanitiseAlias(c.raw), c.alias) << c.what;
}

TEST(DoorAlias, HandleLengthIsEveryFormsHandleField) {
  for (app::Position p = 1; p <= app::kPositionCount; ++p) {
    EXPECT_EQ(app::FieldLayout(p, 1).FieldMaxLength, app::kHandleLength) << "position " << p;
  }
}

TEST(DoorNames, AlternatesStay83) {
  struct Case {
    const char* name;
    int n;
    const char* alternate;
  };
  const Case cases[] = {
      {"AB-CODE.APP", 1, "AB-CODE.AP1"},  {"AB-CODE.APP", 9, "AB-CODE.AP9"},
      {"AB-CODE.APP", 10, "AB-CODE.A10"}, {"AB-CODE.APP", 99, "AB-CODE.A99"},
      {"A!-REV.APP", 2, "A!-REV.AP2"},    {"ABC-DIST.APP", 5, "ABC-DIST.AP5"},
  };
  for (const Case& c : cases) EXPECT_EQ(app::AlternateFileName(c.name, c.n), c.alternate);
  EXPECT_EQ(app::NodeTemporaryName(3), "QVN00003.$$$");
  EXPECT_EQ(app::NodeTemporaryName(123456), "QVN23456.$$$");
}

TEST(DoorProgram, NoConsoleLinesNoSoundAndTheAliasOffered) {
  Harness h;
  DoorMode(h);
  const Outcome out = RunScript(h, "3<Dump>" + kForm);
  EXPECT_EQ(out.exitCode, 0) << out.report;
  EXPECT_TRUE(h.sound.calls.empty()) << "the sound card is never probed nor played";
  // The first console text is the menu's highlight: no empty line, no sound question.
  EXPECT_EQ(out.console.rfind(" 1. Reviewer ", 0), 0u) << out.console.substr(0, 80);
  ASSERT_GE(out.screens.size(), 2u);
  ExpectAt(out.screens[0], 2, 36, "Vesk ");  // offered in the Handle field
  EXPECT_EQ(out.screens[0].Text(25).find("CTRL-S"), std::string::npos) << "no sound hint";

  const auto file = h.File("AB-CODE.APP");
  ASSERT_TRUE(file);
  EXPECT_NE(file->find("\xDA HANDLE / ALIAS: \r\n\xC0\xC4\"Vesk\"\r\n"), std::string::npos);
  // The upload lines stay in the file: sysops and their scripts read them.
  EXPECT_NE(file->find("Upload This File To The BBS"), std::string::npos);
}

TEST(DoorProgram, ClosingBoxSaysTheBoardHasTheFile) {
  Harness h;
  DoorMode(h);
  const Outcome out = RunScript(h, "3" + kForm);
  ASSERT_EQ(out.screens.size(), 1u);
  const app_test::Screen& box = out.screens[0];
  ExpectAt(box, 7, 15, "Saving Application [AB-CODE.APP]...");
  // Between the box's borders (columns 19-64), where the board's number and password were.
  ExpectAt(box, 14, 19, Pad(app_test::Cp437(" ┌ The Board Has Received Your Application"), 46));
  ExpectAt(box, 15, 19, Pad(app_test::Cp437(" ├ Saved As AB-CODE.APP"), 46));
  ExpectAt(box, 16, 19, Pad(app_test::Cp437(" └ No Upload Needed, Good Luck!"), 46));
  ExpectAt(box, 17, 19, std::string(46, ' '));
  ExpectAt(box, 9, 15, " Hit ESC For Main Menu, Any Other Key To Exit To BBS ");
}

TEST(DoorProgram, AnExistingFileIsKeptAndTheNextFreeNameWritten) {
  struct Case {
    std::vector<std::string> existing;
    const char* written;
  };
  const Case cases[] = {
      {{"AB-CODE.APP"}, "AB-CODE.AP1"},
      {{"AB-CODE.APP", "AB-CODE.AP1", "AB-CODE.AP2"}, "AB-CODE.AP3"},
      {{"AB-CODE.APP", "AB-CODE.AP2"}, "AB-CODE.AP1"},
  };
  for (const Case& c : cases) {
    Harness h;
    DoorMode(h);
    for (const std::string& name : c.existing) {
      std::ofstream(h.directory / name, std::ios::binary) << "another caller's " << name;
    }
    const Outcome out = RunScript(h, "3" + kForm);
    EXPECT_EQ(out.exitCode, 0) << out.report;
    for (const std::string& name : c.existing) {
      EXPECT_EQ(h.File(name), "another caller's " + name) << "kept";
    }
    const auto written = h.File(c.written);
    ASSERT_TRUE(written) << c.written;
    EXPECT_EQ(written->rfind("QUORVELIN CODER APPLICATION FORM\r\n", 0), 0u);
    ASSERT_EQ(out.screens.size(), 1u);
    ExpectAt(out.screens[0], 15, 22, "Saved As " + std::string(c.written) + " ");
    ExpectAt(out.screens[0], 7, 15, "Saving Application [" + std::string(c.written) + "]...");
    EXPECT_EQ(h.Files().size(), c.existing.size() + 1) << "no temporary file left";
  }
}

// Outside door mode a second application of the same name replaces the first, as it always did.
TEST(DoorProgram, OutsideDoorModeTheFileIsReplacedAsBefore) {
  Harness h;
  std::ofstream(h.directory / "AB-CODE.APP", std::ios::binary) << "earlier";
  const Outcome out = RunScript(h, "3Vesk<Enter>Mara Quill<F10>ab<Enter>x");
  EXPECT_EQ(out.exitCode, 0) << out.report;
  EXPECT_NE(h.File("AB-CODE.APP"), "earlier");
  EXPECT_EQ(h.Files(), std::vector<std::string>{"AB-CODE.APP"});
}

// Two callers finish at the same moment: another node's file of the same name appears while this
// one is still being written. Neither is lost, and the box names the name this one got.
TEST(DoorProgram, AFileSavedMeanwhileByAnotherNodeIsKept) {
  Harness h;
  DoorMode(h, "Vesk", 3);
  std::vector<std::string> creates;
  h.hooks.dos.fault = [&, dir = h.directory](pc::DosOperation op,
                                             std::string_view name) -> uint16_t {
    if (op == pc::DosOperation::Create) creates.emplace_back(name);
    if (op == pc::DosOperation::Close) {
      std::ofstream(dir / "AB-CODE.APP", std::ios::binary) << "node 5's application";
    }
    return 0;
  };
  const Outcome out = RunScript(h, "3" + kForm);
  EXPECT_EQ(out.exitCode, 0) << out.report;
  EXPECT_EQ(creates, std::vector<std::string>{"QVN00003.$$$"}) << "this node's temporary file";
  EXPECT_EQ(h.File("AB-CODE.APP"), "node 5's application");
  ASSERT_TRUE(h.File("AB-CODE.AP1"));
  ASSERT_EQ(out.screens.size(), 1u);
  ExpectAt(out.screens[0], 7, 15, "Saving Application [AB-CODE.AP1]...");
  ExpectAt(out.screens[0], 15, 22, "Saved As AB-CODE.AP1");
  EXPECT_EQ(h.Files(), (std::vector<std::string>{"AB-CODE.AP1", "AB-CODE.APP"}));
}

TEST(DoorProgram, EveryNameTakenIsARunTimeErrorWithoutLeftovers) {
  Harness h;
  DoorMode(h);
  std::ofstream(h.directory / "AB-CODE.APP") << "x";
  for (int n = 1; n <= app::kMaxAlternateNames; ++n) {
    std::ofstream(h.directory / app::AlternateFileName("AB-CODE.APP", n)) << "x";
  }
  const Outcome out = RunScript(h, "3" + kForm);
  EXPECT_EQ(out.exitCode, 5);
  EXPECT_EQ(
      out.report,
      "Runtime error 5 writing AB-CODE.APP: File access denied (it and every alternate name up "
      "to AB-CODE.A99 are taken)");
  EXPECT_EQ(h.Files().size(), 100u) << "no temporary file left";
}

}  // namespace
