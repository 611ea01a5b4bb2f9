// Whatever already has the application file's name — a file, a read-only file, a link to a file,
// a link that leads nowhere or loops, a directory, a FIFO, a socket — no save hangs, nothing is
// written through a link, and what was there is left as it was unless it is an ordinary file the
// applicant may replace. A door takes the next free name; the terminal and the window replace only
// a regular file and otherwise end with the error DOS gives for a read-only file. A door also
// clears the temporary files its node left when an earlier session was killed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/application_file.h"
#include "app/door_mode.h"
#include "tests/app/harness.h"
#include "tests/support/name_kinds.h"

namespace {

using app_test::Harness;
using app_test::Outcome;
using test_support::DescribeName;
using test_support::MakeNameOfKind;
using test_support::NameKindFixture;
using test_support::TempDirectory;

constexpr const char* kTarget = "AB-CODE.APP";
// The Coder with a Handle, F10, abbreviation AB, a dump of the closing box, a key to leave.
constexpr const char* kApplication = "3Null Pointer<F10>ab<Enter><Dump>x";
constexpr const char* kFileStart = "QUORVELIN CODER APPLICATION FORM\r\n";

struct NameCase {
  NameKindFixture kind;
  bool replaced;  // outside a door: the new application replaces it
};

const NameCase kNames[] = {
    {NameKindFixture::RegularFile, true}, {NameKindFixture::ReadOnlyFile, false},
    {NameKindFixture::LinkToFile, false}, {NameKindFixture::DanglingLink, false},
    {NameKindFixture::LinkLoop, false},   {NameKindFixture::Directory, false},
    {NameKindFixture::Fifo, false},       {NameKindFixture::Socket, false},
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << NameKindLabel(c.kind); }

class TakenName : public ::testing::TestWithParam<NameCase> {};

TEST_P(TakenName, TheDoorKeepsItAndTakesTheNextName) {
  const NameCase& c = GetParam();
  Harness h;
  h.settings.Door = app::DoorSettings{"Vesk", 3};
  TempDirectory elsewhere("elsewhere");
  MakeNameOfKind(c.kind, h.directory, kTarget, elsewhere);
  const std::string before = DescribeName(h.directory / kTarget);
  const std::string outsideBefore = DescribeName(elsewhere / "target.txt");

  const Outcome out = h.Run(app_test::Script(kApplication));
  EXPECT_EQ(out.exitCode, 0) << out.report;
  EXPECT_EQ(DescribeName(h.directory / kTarget), before) << "left as it was";
  EXPECT_EQ(DescribeName(elsewhere / "target.txt"), outsideBefore) << "nothing written through";
  const auto written = h.File("AB-CODE.AP1");
  ASSERT_TRUE(written);
  EXPECT_EQ(written->rfind(kFileStart, 0), 0u);
  ASSERT_EQ(out.screens.size(), 1u);
  EXPECT_EQ(out.screens[0].Text(7, 15, 49), "Saving Application [AB-CODE.AP1]...");
  EXPECT_EQ(out.screens[0].Text(15, 22, 41), "Saved As AB-CODE.AP1");
  EXPECT_EQ(h.Files().size(), 2u) << "no temporary file left";
}

TEST_P(TakenName, OutsideADoorOnlyAFileIsReplaced) {
  const NameCase& c = GetParam();
  Harness h;
  TempDirectory elsewhere("elsewhere");
  MakeNameOfKind(c.kind, h.directory, kTarget, elsewhere);
  const std::string before = DescribeName(h.directory / kTarget);
  const std::string outsideBefore = DescribeName(elsewhere / "target.txt");
  const std::vector<std::string> listing = h.Files();

  const Outcome out = h.Run(app_test::Script(kApplication));
  EXPECT_EQ(DescribeName(elsewhere / "target.txt"), outsideBefore) << "nothing written through";
  EXPECT_EQ(h.Files(), listing) << "no temporary file left, no other name taken";
  if (c.replaced) {
    EXPECT_EQ(out.exitCode, 0) << out.report;
    const auto written = h.File(kTarget);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->rfind(kFileStart, 0), 0u);
  } else {
    EXPECT_EQ(out.exitCode, 5);
    EXPECT_EQ(out.report.rfind("Runtime error 5 writing AB-CODE.APP: File access denied (", 0), 0u)
        << out.report;
    EXPECT_EQ(DescribeName(h.directory / kTarget), before) << "left as it was";
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, TakenName, ::testing::ValuesIn(kNames),
                         [](const auto& test) { return NameKindLabel(test.param.kind); });

// Whatever has the temporary file's name is passed over the same way: the next temporary name is
// used, and the thing is left alone.
TEST(TakenName, WhatHasTheTemporaryNameIsPassedOver) {
  for (NameKindFixture kind : {NameKindFixture::DanglingLink, NameKindFixture::LinkLoop,
                               NameKindFixture::Fifo, NameKindFixture::LinkToFile}) {
    SCOPED_TRACE(NameKindLabel(kind));
    for (bool door : {false, true}) {
      SCOPED_TRACE(door ? "door" : "terminal");
      Harness h;
      if (door) h.settings.Door = app::DoorSettings{"Vesk", 3};
      TempDirectory elsewhere("elsewhere");
      const std::string temporary = door ? "QVN00003.$$$" : "AB-CODE.$$$";
      MakeNameOfKind(kind, h.directory, temporary, elsewhere);
      const std::string before = DescribeName(h.directory / temporary);
      const std::string outsideBefore = DescribeName(elsewhere / "target.txt");
      const Outcome out = h.Run(app_test::Script(kApplication));
      EXPECT_EQ(out.exitCode, 0) << out.report;
      EXPECT_EQ(DescribeName(h.directory / temporary), before);
      EXPECT_EQ(DescribeName(elsewhere / "target.txt"), outsideBefore);
      ASSERT_TRUE(h.File(kTarget));
      EXPECT_EQ(h.Files().size(), 2u) << "no temporary file left";
    }
  }
}

// A session killed while it saved leaves its node's temporary file (and, if that name was taken,
// a .$NN one). The next session on the node removes them at start, so its own save goes through
// the node's first name again; another node's files and anything that is not a regular file stay.
TEST(NodeTemporaryFiles, LeftoversOfThisNodeAreRemovedAtStart) {
  Harness h;
  h.settings.Door = app::DoorSettings{"Vesk", 9};
  test_support::WriteFile(h.directory / "QVN00009.$$$", "half an applica");
  test_support::WriteFile(h.directory / "QVN00009.$01", "half another");
  test_support::WriteFile(h.directory / "QVN00004.$$$", "node 4 is writing this");
  TempDirectory elsewhere("elsewhere");
  MakeNameOfKind(NameKindFixture::DanglingLink, h.directory, "QVN00009.$02", elsewhere);
  std::vector<std::string> creates;
  h.hooks.dos.fault = [&](pc::DosOperation op, std::string_view name) -> uint16_t {
    if (op == pc::DosOperation::Create) creates.emplace_back(name);
    return 0;
  };
  const Outcome out = h.Run(app_test::Script(kApplication));
  EXPECT_EQ(out.exitCode, 0) << out.report;
  EXPECT_EQ(creates, std::vector<std::string>{"QVN00009.$$$"});
  EXPECT_EQ(h.Files(), (std::vector<std::string>{"AB-CODE.APP", "QVN00004.$$$", "QVN00009.$02"}));
  EXPECT_EQ(h.File("QVN00004.$$$"), "node 4 is writing this");
}

TEST(NodeTemporaryFiles, NamesTriedInOrder) {
  EXPECT_EQ(app::TemporaryFileName("AB-CODE.APP", 0), "AB-CODE.$$$");
  EXPECT_EQ(app::TemporaryFileName("AB-CODE.APP", 1), "AB-CODE.$01");
  EXPECT_EQ(app::TemporaryFileName("QVN00009.$$$", 42), "QVN00009.$42");
  EXPECT_EQ(app::TemporaryFileName("QVN00009.$$$", app::kMaxTemporaryAttempts), "QVN00009.$99");
}

}  // namespace
