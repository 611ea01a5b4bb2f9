// The application file against real faults of the host's file system, in this process and
// through the real binary: a directory where a file should go, a read-only directory (a
// read-only mount where root would ignore permissions), a tiny file system that fills up while the
// applicant types or has no room for one more file. Mounts happen in a private mount namespace and
// are skipped where the machine does not allow one.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pc/dos.h"
#include "tests/hardening/support.h"

namespace hardening {
namespace {

constexpr std::string_view kTarget = "AB-CODE.APP";
constexpr std::string_view kTemporary = "AB-CODE.$$$";
constexpr std::string_view kEarlier = "an application written last week\r\n";
constexpr std::string_view kApplication = "3Null Pointer<Enter>Ilo Tann<F10>ab<Enter>x";

std::vector<std::string> HeadlessArguments() {
  return {"--headless", "--no-sound", "--dump-at-exit", "--keys", std::string(kApplication)};
}

// The first line of the application handed back on standard output after a failed write.
constexpr std::string_view kHandedBack = "QUORVELIN CODER APPLICATION FORM\n";

// The last screen dump of a headless run of the binary (up to the application handed back after
// it, if any): blank when the program tidied up.
bool LastDumpIsBlank(const std::string& out) {
  const size_t last = out.rfind("--- screen");
  if (last == std::string::npos) return false;
  const size_t body = out.find('\n', last);
  const size_t end = out.find(kHandedBack, last);
  return body != std::string::npos &&
         out.substr(body, end == std::string::npos ? end : end - body).find_first_not_of("\n ") ==
             std::string::npos;
}

// The answers of kApplication, as the binary hands them back on standard output: the whole
// file in UTF-8, one LF per line, after the last screen.
void ExpectAnswersHandedBack(const BinaryRun& run) {
  const size_t at = run.out.find(kHandedBack);
  ASSERT_NE(at, std::string::npos) << run.out;
  EXPECT_GT(at, run.out.rfind("--- screen"));
  const std::string text = run.out.substr(at);
  EXPECT_NE(text.find("\n\n┌ HANDLE / ALIAS:"), std::string::npos) << text;
  EXPECT_NE(text.find("└─\"Null Pointer\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("└─\"Ilo Tann\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Please make sure your enclosed information is valid.\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_NE(run.err.find("its text follows"), std::string::npos) << run.err;
}

// What every failed write must leave, for a run of the real binary.
void ExpectBinaryFailure(const BinaryRun& run, const TempDirectory& dir, int error,
                         std::string_view hostReason,
                         const std::vector<std::string>& listing = {std::string(kTarget)}) {
  EXPECT_EQ(run.exitCode, error) << run.err;
  EXPECT_NE(
      run.err.find("Runtime error " + std::to_string(error) + " writing " + std::string(kTarget) +
                   ": " + std::string(pc::DosErrorName(static_cast<uint16_t>(error)))),
      std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(std::string(hostReason)), std::string::npos) << run.err;
  EXPECT_EQ(Listing(dir.Path()), listing);
  EXPECT_TRUE(LastDumpIsBlank(run.out)) << run.out.substr(run.out.rfind("--- screen"));
  ExpectAnswersHandedBack(run);
}

TEST(HostFaults, ADirectoryInPlaceOfTheFileIsAccessDenied) {
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "in process");
    TempDirectory dir;
    fs::create_directory(dir / kTarget);
    WriteFile(dir / kTarget / "inside", "kept");
    if (binary) {
      ExpectBinaryFailure(RunBinary(HeadlessArguments(), dir.Path()), dir, 5, "Is a directory",
                          {std::string(kTarget) + "/"});
    } else {
      const InProcessRun run = RunInProcess(dir.Path(), kApplication);
      EXPECT_EQ(run.exitCode, 5);
      EXPECT_NE(run.report.find("Is a directory"), std::string::npos) << run.report;
      EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{std::string(kTarget) + "/"});
      EXPECT_EQ(PlainTextScreenProblems(run.final), "");
    }
    EXPECT_EQ(ReadFile(dir / kTarget / "inside"), "kept");
  }
}

// A read-only file (no write bit) of the target's name refuses creation as under DOS, for root
// too: error 5, the file kept, the answers handed back.
TEST(HostFaults, AReadOnlyTargetIsKept) {
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "in process");
    TempDirectory dir;
    WriteFile(dir / kTarget, kEarlier);
    fs::permissions(dir / kTarget, fs::perms::owner_read | fs::perms::group_read);
    if (binary) {
      ExpectBinaryFailure(RunBinary(HeadlessArguments(), dir.Path()), dir, 5, "read-only");
    } else {
      const InProcessRun run = RunInProcess(dir.Path(), kApplication);
      EXPECT_EQ(run.exitCode, 5);
      EXPECT_NE(run.report.find("File access denied"), std::string::npos) << run.report;
      EXPECT_NE(run.report.find("read-only"), std::string::npos) << run.report;
      EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{std::string(kTarget)});
      EXPECT_EQ(PlainTextScreenProblems(run.final), "");
      EXPECT_EQ(run.unsavedApplication.rfind("QUORVELIN CODER APPLICATION FORM\r\n", 0), 0u);
    }
    EXPECT_EQ(ReadFile(dir / kTarget), std::string(kEarlier));
    EXPECT_EQ(fs::status(dir / kTarget).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read);
  }
}

// With --charset cp437 the answers come back as the file's very bytes.
TEST(HostFaults, RawCharsetHandsBackTheFileBytes) {
  TempDirectory clean;
  ASSERT_EQ(RunBinary(HeadlessArguments(), clean.Path()).exitCode, 0);
  const auto file = ReadFile(clean / kTarget);
  ASSERT_TRUE(file);
  TempDirectory dir;
  fs::create_directory(dir / kTarget);
  std::vector<std::string> arguments = HeadlessArguments();
  arguments.insert(arguments.begin(), {"--charset", "cp437"});
  const BinaryRun run = RunBinary(arguments, dir.Path());
  EXPECT_EQ(run.exitCode, 5) << run.err;
  ASSERT_GE(run.out.size(), file->size());
  EXPECT_EQ(run.out.substr(run.out.size() - file->size()), *file);
}

// The writer's temporary name belongs to the applicant as much as any other: whatever already
// has that name must be there, unchanged, after the run.
TEST(HostFaults, WhatAlreadyHasTheTemporaryNameIsLeftAlone) {
  {
    SCOPED_TRACE("an empty directory");
    TempDirectory dir;
    fs::create_directory(dir / kTemporary);
    const BinaryRun run = RunBinary(HeadlessArguments(), dir.Path());
    EXPECT_TRUE(fs::is_directory(dir / kTemporary)) << run.err;
  }
  {
    SCOPED_TRACE("a file of the applicant's");
    TempDirectory dir;
    WriteFile(dir / kTemporary, "notes of my own\r\n");
    const BinaryRun run = RunBinary(HeadlessArguments(), dir.Path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(dir / kTemporary), "notes of my own\r\n");
  }
}

TEST(HostFaults, AReadOnlyDirectoryKeepsTheEarlierFile) {
  if (geteuid() != 0) {
    // Permissions hold for an ordinary user.
    TempDirectory dir;
    WriteFile(dir / kTarget, kEarlier);
    fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    const BinaryRun run = RunBinary(HeadlessArguments(), dir.Path());
    fs::permissions(dir.Path(), fs::perms::owner_all);
    ExpectBinaryFailure(run, dir, 5, "Permission denied");
    EXPECT_EQ(ReadFile(dir / kTarget), std::string(kEarlier));
    return;
  }
  // Root ignores permissions; a read-only mount stops root too.
  TempDirectory dir;
  WriteFile(dir / kTarget, kEarlier);
  const auto problems = InPrivateMountNamespace([&](std::vector<std::string>& p) {
    if (auto why = MakeReadOnly(dir.Path()); !why.empty()) return p.push_back(why);
    const BinaryRun run = RunBinary(HeadlessArguments(), dir.Path());
    if (run.exitCode != pc::dos_error::kWriteProtected) {
      p.push_back("exit code " + std::to_string(run.exitCode) + ": " + run.err);
    }
    if (run.err.find("Disk is write-protected") == std::string::npos ||
        run.err.find("Read-only file system") == std::string::npos) {
      p.push_back("report: " + run.err);
    }
    if (Listing(dir.Path()) != std::vector<std::string>{std::string(kTarget)}) {
      p.push_back("files left behind");
    }
    if (ReadFile(dir / kTarget) != kEarlier) p.push_back("the earlier file changed");
    if (!LastDumpIsBlank(run.out)) p.push_back("the screen was not tidied");
  });
  if (!problems) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(*problems, std::vector<std::string>{});
}

TEST(HostFaults, ADiskThatFillsUpWhileTheApplicantTypesKeepsTheEarlierFile) {
  // Enough room at start-up (the check wants 4000 bytes), then another program takes the rest
  // of the disk before F10: the host's own "No space left on device" on the first line written.
  TempDirectory dir;
  const auto problems = InPrivateMountNamespace([&](std::vector<std::string>& p) {
    if (auto why = MountTmpfs(dir.Path(), "size=64k"); !why.empty()) return p.push_back(why);
    WriteFile(dir / kTarget, kEarlier);
    bool filled = false;
    const InProcessRun run =
        RunInProcess(dir.Path(), kApplication, [&](const DosCall& call, size_t) -> uint16_t {
          if (call.operation == pc::DosOperation::Create && !filled) {
            FillFileSystem(dir.Path(), "FILLER.BIN");
            filled = true;
          }
          return 0;
        });
    fs::remove(dir / "FILLER.BIN");
    if (run.exitCode != pc::dos_error::kDiskWriteError) {
      p.push_back("exit code " + std::to_string(run.exitCode) + ": " + run.report);
    }
    if (run.report.find("No space left on device") == std::string::npos) {
      p.push_back("report: " + run.report);
    }
    if (Listing(dir.Path()) != std::vector<std::string>{std::string(kTarget)}) {
      p.push_back("files left behind");
    }
    if (ReadFile(dir / kTarget) != kEarlier) p.push_back("the earlier file changed");
    if (auto screen = PlainTextScreenProblems(run.final); !screen.empty()) p.push_back(screen);
    if (!run.musicStarted || run.musicPlaying) p.push_back("the music was not stopped");
  });
  if (!problems) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(*problems, std::vector<std::string>{});
}

TEST(HostFaults, AFileSystemWithNoFreeFileLeavesNothingBehind) {
  // Bytes to spare but no inode for one more file: the temporary file cannot be created.
  TempDirectory dir;
  const auto problems = InPrivateMountNamespace([&](std::vector<std::string>& p) {
    // The root directory takes one inode and the earlier file the other.
    if (auto why = MountTmpfs(dir.Path(), "size=64k,nr_inodes=2"); !why.empty()) {
      return p.push_back(why);
    }
    WriteFile(dir / kTarget, kEarlier);
    const BinaryRun run = RunBinary(HeadlessArguments(), dir.Path());
    if (run.exitCode != pc::dos_error::kDiskWriteError) {
      p.push_back("exit code " + std::to_string(run.exitCode) + ": " + run.err);
    }
    if (run.err.find("Runtime error 101 writing AB-CODE.APP: Disk write error") ==
            std::string::npos ||
        run.err.find("No space left on device") == std::string::npos) {
      p.push_back("report: " + run.err);
    }
    if (Listing(dir.Path()) != std::vector<std::string>{std::string(kTarget)}) {
      p.push_back("files left behind");
    }
    if (ReadFile(dir / kTarget) != kEarlier) p.push_back("the earlier file changed");
    if (!LastDumpIsBlank(run.out)) p.push_back("the screen was not tidied");
  });
  if (!problems) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(*problems, std::vector<std::string>{});
}

TEST(HostFaults, AFullDiskAtStartUpStopsBeforeAnythingIsDrawn) {
  TempDirectory dir;
  const auto problems = InPrivateMountNamespace([&](std::vector<std::string>& p) {
    if (auto why = MountTmpfs(dir.Path(), "size=16k"); !why.empty()) return p.push_back(why);
    FillFileSystem(dir.Path(), "FILLER.BIN");
    const BinaryRun run = RunBinary(HeadlessArguments(), dir.Path());
    if (run.exitCode != 1) p.push_back("exit code " + std::to_string(run.exitCode));
    if (run.out.find("Execution Halted! Insufficient Disk Space! (0 Bytes Available)") ==
        std::string::npos) {
      p.push_back("console: " + run.out);
    }
    if (Listing(dir.Path()) != std::vector<std::string>{"FILLER.BIN"}) {
      p.push_back("files left behind");
    }
  });
  if (!problems) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(*problems, std::vector<std::string>{});
}

}  // namespace
}  // namespace hardening
