// Whole applications on the headless host: the written file byte for byte against golden files,
// the abbreviation rules, the boxes on screen, a second application in the same run, and the
// file's safety when the disk fails.

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <memory>

#include "harness.h"

namespace app_test {
namespace {

// 76 characters: slot 15 of positions 1-5 takes them all, the Dist. Site's takes 75.
constexpr std::string_view kLongAnswer =
    "Runs the Nodeworks BBS, 3 nodes, area (555), affils Quorvelin and Nullspace!";
static_assert(kLongAnswer.size() == 76);

struct GoldenCase {
  const char* name;
  std::string script;  // from the main menu to the key that leaves the closing box
  const char* file;
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

std::string Keys(std::string_view text) { return std::string(text); }

std::string Pad(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

const GoldenCase kGoldenCases[] = {
    // Enter on the highlighted Reviewer; Up and Down between fields; Age as a number field; a
    // quote inside an answer; one letter becomes "A!".
    {"Reviewer",
     "<Enter>Vex Nightjar<Enter><Enter>17<Up>Mara Quill<Down><Down><Enter>Area 555<Enter><Down>"
     "14.4k V.32bis<Enter>386DX/40<Enter><Enter>3 years<Enter>The Vault (555), Hex Haven<Enter>"
     "<Enter>I write reviews; my \"column\" runs weekly<Enter>"
     "on two boards.  Reach me on Lumetra.<Enter>" +
         Keys(kLongAnswer) + "<F10>a<Enter>x",
     "A!-REV.APP"},
    // Right, then Enter; Up from slot 1 wraps to 15 and Enter from 15 to 1; the Courier's two
    // best-boards lines; "a b" becomes "AB".
    {"Courier",
     "<Right><Enter>Dial Tone<Up>" + Keys(kLongAnswer) +
         "<Enter><Down><Down><Down><Down><Down><Down><Down><Down><Down>5<Enter>"
         "Nodeworks (555)-010-2020, The Grid<Enter>Lumetra (555)-013-2718<Enter><Enter>"
         "Daily, I have a 28.8 line<F10>a b<Enter>x",
     "AB-COUR.APP"},
    // A digit chooses at once; the Coder's three-character slot 12; the longest file name.
    {"Coder",
     "3Null Pointer<Enter>Ilo Tann<Enter>-5<Enter><Enter><Enter><Enter>2400 baud<Enter>"
     "Amiga 500<Enter>None<Enter>Lumetra<Enter>Pascal, asm<Enter>6<Enter>"
     "Trainers, a tracker<Enter>Intros<Enter>" +
         Keys(kLongAnswer) + "<F10>Abc<Enter>x",
     "ABC-CODE.APP"},
    // End, Left, Left reach the Artist; F10 in the middle of the form keeps what was typed.
    {"Artist",
     "<End><Left><Left><Enter><Up>" + Keys(kLongAnswer) +
         "<Up>Quill, BlockPaint<Up>4 years<F10>z<Enter>x",
     "Z!-ART.APP"},
    // Only spaces and a bare Enter are empty attempts; the third attempt is used as typed.
    {"PpeCoder",
     "5Script Kid<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>2<Enter>"
     "<Enter><Enter>a year<Enter>Who's Online, a voting booth<Enter>" +
         Keys(kLongAnswer) + "<F10>   <Enter><Enter>qv<Enter>x",
     "QV-PPE.APP"},
    // Page Down reaches the Dist. Site, whose slot 15 keeps 75 characters and both quotes; three
    // empty attempts give "ASS".
    {"DistSite",
     "<PgDn><Enter>Stor Age<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>"
     "2 GB, one CD-ROM<Enter>Quorvelin<Enter>4 nodes: 555-0101 to 0104<Enter>FidoNet<Enter>"
     "Some PPE writing<Enter>" +
         Keys(kLongAnswer) + "<F10><Enter><Enter><Enter>x",
     "ASS-DIST.APP"},
};

class GoldenFile : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenFile, IsWrittenByteForByteAndTheRunEndsWithZero) {
  const GoldenCase& c = GetParam();
  Harness h;
  const Outcome out = h.Run(Script(c.script));
  EXPECT_EQ(out.exitCode, 0);
  EXPECT_EQ(out.report, "");
  EXPECT_FALSE(out.scriptExhausted) << "the program should have ended by itself";
  EXPECT_EQ(h.Files(), std::vector<std::string>{c.file});
  const auto written = h.File(c.file);
  ASSERT_TRUE(written.has_value()) << c.file;
  EXPECT_EQ(*written, Golden(c.file));
}

INSTANTIATE_TEST_SUITE_P(SixPositions, GoldenFile, ::testing::ValuesIn(kGoldenCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(SecondApplication, OffersThePreviousAbbreviationAndStartsEmpty) {
  Harness h;
  // A Reviewer saved as "A!", Esc in the closing box, then a Coder with F10 at once: the box
  // offers "A!" and Enter alone accepts it.
  std::string script = kGoldenCases[0].script;
  script.pop_back();  // the x that would leave the closing box
  const Outcome out = h.Run(Script(script + "<Esc><Dump attr>3<Dump><F10><Dump><Enter><Dump>x"));
  EXPECT_EQ(out.exitCode, 0);
  ASSERT_EQ(out.screens.size(), 4u);
  // Back in the menu, Reviewer highlighted.
  const Screen& menu = out.screens[0];
  EXPECT_EQ(menu.Attr(1, 23), 0x4B);
  EXPECT_NE(menu.Attr(15, 23), 0x4B);
  // The Coder form is empty.
  EXPECT_EQ(out.screens[1].Text(2, 36, 78), std::string(43, ' '));
  // The abbreviation field starts with the previous abbreviation.
  EXPECT_EQ(out.screens[2].Text(5, 64, 66), "A!.");
  EXPECT_NE(out.screens[3].Text(7).find("Saving Application [A!-CODE.APP]..."), std::string::npos);
  EXPECT_EQ(h.Files(), (std::vector<std::string>{"A!-CODE.APP", "A!-REV.APP"}));
  EXPECT_EQ(h.File("A!-REV.APP"), Golden("A!-REV.APP"));
  EXPECT_EQ(h.File("A!-CODE.APP"), Golden("A!-CODE.APP"));
}

TEST(SecondApplication, ReplacesAnEarlierFileOfTheSameName) {
  Harness h;
  {
    std::ofstream old(h.directory / "A!-CODE.APP", std::ios::binary);
    old << "an older application that is much longer than the new one will be .......";
  }
  const Outcome out = h.Run(Script("3<F10>a<Enter>x"));
  EXPECT_EQ(out.exitCode, 0);
  EXPECT_EQ(h.File("A!-CODE.APP"), Golden("A!-CODE.APP"));
  EXPECT_EQ(h.Files(), std::vector<std::string>{"A!-CODE.APP"});
}

TEST(AbbreviationBox, ShowsTheFieldThenTheSavingLineAndTheFullBar) {
  Harness h;
  const Outcome out = h.Run(Script("6<F10><Dump attr>ab<Enter><Dump attr>x"));
  ASSERT_EQ(out.screens.size(), 2u);
  const Screen& ask = out.screens[0];
  EXPECT_NE(ask.Text(5).find(Cp437("Enter A 2 Or 3 Letter Abbreviation For Yourself [...]")),
            std::string::npos);
  for (int c = 64; c <= 66; ++c) EXPECT_EQ(ask.Attr(c, 5), 0x4B) << c;  // light cyan on red
  EXPECT_EQ(ask.Text(8, 15, 67), std::string(53, '\xB0'));              // the empty track

  const Screen& closing = out.screens[1];
  EXPECT_EQ(closing.Text(7, 15, 49), "Saving Application [AB-DIST.APP]...");
  for (int c = 15; c <= 49; ++c) EXPECT_EQ(closing.Attr(c, 7), 0x4B) << c;
  EXPECT_EQ(closing.Text(8, 15, 67), std::string(53, '\xB1'));
  for (int c = 15; c <= 67; ++c) EXPECT_EQ(closing.Attr(c, 8), 0x4B) << c;
  EXPECT_EQ(closing.Text(5, 64, 66), "ab.");  // the field shows the value as typed
}

TEST(ClosingBox, ShowsTheSettingsAndThePromptOverTheBoxBorder) {
  Harness h;
  h.settings.BoardName = "Glass Harbour";
  h.settings.BoardDialNumber = "(212)-555-0199";
  h.settings.GuestPassword = "HARBOURED";
  const Outcome out = h.Run(Script("2<F10>qq<Enter><Dump attr><Esc><Dump>"));
  ASSERT_EQ(out.screens.size(), 2u);
  const Screen& box = out.screens[0];
  // Columns 19-64 between the box's borders: cleared, then the pieces from column 20.
  EXPECT_EQ(box.Text(14, 19, 64), Pad(Cp437(" ┌ Call GLASS HARBOUR At [212]-555-0199"), 46));
  EXPECT_EQ(box.Text(15, 19, 64), Pad(Cp437(" ├ Logon As \"GUEST\" w/password \"HARBOURED\""), 46));
  EXPECT_EQ(box.Attr(20, 14), 0x4C);
  EXPECT_EQ(box.Attr(21, 14), 0x4F);
  EXPECT_EQ(box.Attr(27, 14), 0x4E);
  EXPECT_EQ(box.Text(9, 15, 67), " Hit ESC For Main Menu, Any Other Key To Exit To DOS ");
  for (int c = 15; c <= 67; ++c) EXPECT_EQ(box.Attr(c, 9), 0xCF) << c;
  EXPECT_NE(box.Text(12).find("Now that you've completed the application:"), std::string::npos);
  // Esc: back to the main menu.
  EXPECT_NE(out.screens[1].Text(21).find("Which Position In Quorvelin Are You Applying For?"),
            std::string::npos);
  const auto file = h.File("QQ-COUR.APP");
  ASSERT_TRUE(file);
  EXPECT_NE(file->find("         Glass Harbour at (212)-555-0199   /   Logon As \"GUEST\"\r\n"),
            std::string::npos);
  EXPECT_NE(file->find("/   Password Is \"HARBOURED\"\r\n"), std::string::npos);
}

TEST(ClosingBox, AFileTheHostHandedOverIsNamedAsTheBoardSavedIt) {
  // The board took it under another name; the board refused it: the usual box.
  for (const std::optional<std::string>& saved :
       {std::optional<std::string>("QQ-COUR.AP1"), std::optional<std::string>()}) {
    Harness h;
    std::vector<std::string> handed;
    h.settings.HandOver = [&](std::string_view name) {
      // Called once the file is complete on the drive, before the box is drawn.
      EXPECT_TRUE(h.File(std::string(name)).has_value());
      handed.emplace_back(name);
      return saved;
    };
    const Outcome out = h.Run(Script("2<F10>qq<Enter><Dump>x"));
    ASSERT_EQ(out.screens.size(), 1u);
    EXPECT_EQ(handed, std::vector<std::string>{"QQ-COUR.APP"});
    const Screen& box = out.screens[0];
    if (saved) {
      EXPECT_EQ(box.Text(14, 19, 64), Pad(Cp437(" ┌ The Board Has Received Your Application"), 46));
      EXPECT_EQ(box.Text(15, 19, 64), Pad(Cp437(" ├ Saved As QQ-COUR.AP1"), 46));
      EXPECT_EQ(box.Text(16, 19, 64), Pad(Cp437(" └ No Upload Needed, Good Luck!"), 46));
    } else {
      EXPECT_EQ(box.Text(14, 19, 45), Cp437(" ┌ Call LUMETRA At [555]-01"));
    }
    // Not a door: the prompt still leaves to DOS.
    EXPECT_EQ(box.Text(9, 15, 67), " Hit ESC For Main Menu, Any Other Key To Exit To DOS ");
  }
}

TEST(ClosingBox, KeysTypedWhileSavingAreDiscarded) {
  Harness h;
  // Esc and F1 arrive while the file is being written; neither may answer the closing prompt,
  // so the x typed afterwards leaves through the exit screen.
  pc::Machine* machine = nullptr;
  h.setup = [&machine](pc::Machine& m) { machine = &m; };
  h.hooks.dos.fault = [&machine](pc::DosOperation op, std::string_view) -> uint16_t {
    if (op == pc::DosOperation::Close) {
      machine->Keys().Push({0x1B, 0x01});
      machine->Keys().Push({0x00, 0x3B});
    }
    return 0;
  };
  const Outcome out = h.Run(Script("4<F10>ab<Enter>x"));
  EXPECT_EQ(out.exitCode, 0);
  EXPECT_FALSE(out.scriptExhausted);
  EXPECT_TRUE(h.File("AB-ART.APP"));
  EXPECT_NE(out.final.Text(17, 5, 76), std::string(72, ' '));  // the credits: the exit screen
}

// Failures while writing: the number is the exit code, the report names it, the host's reason
// and the file; an earlier file of that name is intact and no temporary file is left.
struct FailureCase {
  const char* name;
  pc::DosOperation operation;
  int nth;  // fail the nth call of that operation
  uint16_t error;
  const char* errorName;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

const FailureCase kFailures[] = {
    {"CreateWriteProtected", pc::DosOperation::Create, 1, 150, "Disk is write-protected"},
    {"CreateAccessDenied", pc::DosOperation::Create, 1, 5, "File access denied"},
    {"CreatePathNotFound", pc::DosOperation::Create, 1, 3, "Path not found"},
    {"FirstWriteDiskFull", pc::DosOperation::Write, 1, 101, "Disk write error"},
    {"MiddleWriteDiskFull", pc::DosOperation::Write, 30, 101, "Disk write error"},
    {"LastWriteDiskFull", pc::DosOperation::Write, 48, 101, "Disk write error"},
    {"CloseDiskFull", pc::DosOperation::Close, 1, 101, "Disk write error"},
    {"RenameAccessDenied", pc::DosOperation::Rename, 1, 5, "File access denied"},
};

class WriteFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(WriteFailure, KeepsTheEarlierFileAndReportsTheNumber) {
  const FailureCase& c = GetParam();
  Harness h;
  const std::string earlier = "the application written last week\r\n";
  {
    std::ofstream old(h.directory / "AB-CODE.APP", std::ios::binary);
    old << earlier;
  }
  h.sound.detectResult = 0;
  h.settings.SoundAnswer = 'Y';
  h.hooks.dos.fault = [&c, count = 0](pc::DosOperation op, std::string_view) mutable -> uint16_t {
    if (op == c.operation && ++count == c.nth) return c.error;
    return 0;
  };
  bool cursorVisible = false;
  h.inspect = [&](pc::Machine& m, app::Program& p) {
    cursorVisible = (m.Mem().Read16(pc::kBdaCursorShape) & 0x2000) == 0;
    EXPECT_TRUE(m.DosServices().BreakChecking());
    EXPECT_EQ(m.ConventionalHeap().FreeBytes(), pc::kHeapEnd - pc::kHeapStart);
    EXPECT_FALSE(p.Sound().SoundOn);
  };
  const Outcome out = h.Run(Script("3Some Handle<F10>ab<Enter>x"));
  EXPECT_EQ(out.exitCode, c.error);
  EXPECT_NE(out.report.find("Runtime error " + std::to_string(c.error)), std::string::npos)
      << out.report;
  EXPECT_NE(out.report.find(c.errorName), std::string::npos) << out.report;
  EXPECT_NE(out.report.find("injected fault"), std::string::npos) << out.report;
  EXPECT_NE(out.report.find("AB-CODE.APP"), std::string::npos) << out.report;
  EXPECT_EQ(h.File("AB-CODE.APP"), earlier);
  EXPECT_EQ(h.Files(), std::vector<std::string>{"AB-CODE.APP"});
  EXPECT_EQ(h.sound.calls.back(), "StopModule");
  // The screen is back in plain text mode: nothing of the boxes, a visible cursor.
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(out.final.Text(r), std::string(80, ' ')) << r;
  EXPECT_TRUE(cursorVisible);
}

INSTANTIATE_TEST_SUITE_P(Faults, WriteFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(WriteFailureOnTheHost, ReadOnlyDirectoryIsAccessDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  Harness h;
  {
    std::ofstream old(h.directory / "AB-REV.APP", std::ios::binary);
    old << "earlier";
  }
  fs::permissions(h.directory, fs::perms::owner_read | fs::perms::owner_exec);
  const Outcome out = h.Run(Script("1<F10>ab<Enter>x"));
  fs::permissions(h.directory, fs::perms::owner_all);
  EXPECT_EQ(out.exitCode, 5);
  EXPECT_NE(out.report.find("File access denied"), std::string::npos) << out.report;
  EXPECT_NE(out.report.find("Permission denied"), std::string::npos) << out.report;
  EXPECT_EQ(h.File("AB-REV.APP"), "earlier");
  EXPECT_EQ(h.Files(), std::vector<std::string>{"AB-REV.APP"});
}

TEST(WriteFailureOnTheHost, AFileSizeLimitStopsTheWriteAsADiskWriteError) {
  // The host refuses to let the file grow past 600 bytes (EFBIG), as a full disk would.
  Harness h;
  const std::string earlier(2000, 'e');
  {
    std::ofstream old(h.directory / "AB-PPE.APP", std::ios::binary);
    old << earlier;
  }
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 600;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const Outcome out = h.Run(Script("5<F10>ab<Enter>x"));
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(out.exitCode, 101);
  EXPECT_NE(out.report.find("Disk write error"), std::string::npos) << out.report;
  EXPECT_NE(out.report.find("AB-PPE.$$$"), std::string::npos) << out.report;
  EXPECT_EQ(h.File("AB-PPE.APP"), earlier);
  EXPECT_EQ(h.Files(), std::vector<std::string>{"AB-PPE.APP"});
}

}  // namespace
}  // namespace app_test
