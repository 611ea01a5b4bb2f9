// The application file under faults injected at the virtual PC's DOS layer, at every single call
// of a whole application in turn: whichever call fails, and however, the run ends with that DOS
// error number as its exit code and a report naming it, the earlier file of the same name is
// untouched, no temporary file is left, nothing more is written after the failure, the music is
// stopped and the screen is plain text again.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/dos.h"
#include "tests/hardening/support.h"

namespace hardening {
namespace {

constexpr std::string_view kTarget = "AB-CODE.APP";
constexpr std::string_view kEarlier = "an application written last week\r\n";
// A Coder application with a few answers, F10, abbreviation "ab", then a key to leave.
constexpr std::string_view kApplication = "3Null Pointer<Enter>Ilo Tann<F10>ab<Enter>x";

struct CleanRun {
  std::vector<DosCall> calls;  // the calls of an undisturbed application, to fail one at a time
  std::string file;            // ... and the file it wrote
};
const CleanRun& Clean() {
  static const CleanRun clean = [] {
    TempDirectory dir;
    const InProcessRun run = RunInProcess(dir.Path(), kApplication);
    if (run.exitCode != 0) throw std::runtime_error("the undisturbed run failed: " + run.report);
    if (!run.unsavedApplication.empty()) throw std::runtime_error("a saved file handed back");
    return CleanRun{run.calls, ReadFile(dir / kTarget).value_or("")};
  }();
  return clean;
}
const std::vector<DosCall>& CleanCalls() { return Clean().calls; }

// Everything a failed write must leave as it was, given the call that failed and how.
void ExpectCleanFailure(const TempDirectory& dir, const InProcessRun& run, size_t failed,
                        uint16_t error) {
  EXPECT_EQ(run.exitCode, error);
  EXPECT_NE(run.report.find("Runtime error " + std::to_string(error)), std::string::npos)
      << run.report;
  EXPECT_NE(run.report.find(std::string(pc::DosErrorName(error))), std::string::npos) << run.report;
  EXPECT_NE(run.report.find(std::string(kTarget)), std::string::npos) << run.report;
  EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{std::string(kTarget)});
  EXPECT_EQ(ReadFile(dir / kTarget), std::string(kEarlier));
  // After the failure only the temporary file's own tidying: no line more, no rename.
  ASSERT_GT(run.calls.size(), failed);
  for (size_t i = failed + 1; i < run.calls.size(); ++i) {
    EXPECT_NE(run.calls[i].operation, pc::DosOperation::Write) << "call " << i;
    EXPECT_NE(run.calls[i].operation, pc::DosOperation::Rename) << "call " << i;
  }
  EXPECT_EQ(PlainTextScreenProblems(run.final), "");
  // Nothing typed is lost: the file that could not be written is handed back whole.
  EXPECT_EQ(run.unsavedApplication, Clean().file);
  EXPECT_TRUE(run.musicStarted);
  EXPECT_FALSE(run.musicPlaying) << "the music was not stopped";
}

TEST(FileFaults, TheUndisturbedRunWritesThroughATemporaryFile) {
  const auto& calls = CleanCalls();
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls.front().operation, pc::DosOperation::Create);
  EXPECT_NE(calls.front().name, kTarget);
  EXPECT_EQ(calls[calls.size() - 2].operation, pc::DosOperation::Close);
  EXPECT_EQ(calls.back().operation, pc::DosOperation::Rename);
  EXPECT_EQ(calls.back().name, kTarget);
}

// The errors each kind of call can meet on a real disk.
struct ErrorsFor {
  pc::DosOperation operation;
  std::vector<uint16_t> errors;
};
const ErrorsFor kErrors[] = {
    {pc::DosOperation::Create,
     {pc::dos_error::kPathNotFound, pc::dos_error::kTooManyOpenFiles, pc::dos_error::kAccessDenied,
      pc::dos_error::kDiskWriteError, pc::dos_error::kWriteProtected}},
    {pc::DosOperation::Write, {pc::dos_error::kDiskWriteError, pc::dos_error::kWriteProtected}},
    {pc::DosOperation::Close, {pc::dos_error::kDiskWriteError}},
    {pc::DosOperation::Rename, {pc::dos_error::kAccessDenied, pc::dos_error::kWriteProtected}},
};

TEST(FileFaults, EveryCallOfTheWriteCanFailWithEveryError) {
  const auto& calls = CleanCalls();
  for (size_t index = 0; index < calls.size(); ++index) {
    for (const ErrorsFor& kind : kErrors) {
      if (kind.operation != calls[index].operation) continue;
      for (uint16_t error : kind.errors) {
        SCOPED_TRACE(std::string(OperationName(kind.operation)) + " call " + std::to_string(index) +
                     " fails with " + std::to_string(error));
        TempDirectory dir;
        WriteFile(dir / kTarget, kEarlier);
        const InProcessRun run = RunInProcess(
            dir.Path(), kApplication,
            [&](const DosCall&, size_t i) -> uint16_t { return i == index ? error : 0; });
        ExpectCleanFailure(dir, run, index, error);
      }
    }
  }
}

TEST(FileFaults, TidyingThatFailsTooStillReportsTheFirstError) {
  // The disk fails mid-file, and then closing and deleting the temporary file fail as well:
  // the number reported is the first failure's, not the tidying's.
  const auto& calls = CleanCalls();
  const size_t middle = calls.size() / 2;
  ASSERT_EQ(calls[middle].operation, pc::DosOperation::Write);
  TempDirectory dir;
  WriteFile(dir / kTarget, kEarlier);
  const InProcessRun run =
      RunInProcess(dir.Path(), kApplication, [&](const DosCall& call, size_t i) -> uint16_t {
        if (i == middle) return pc::dos_error::kDiskWriteError;
        if (i > middle && (call.operation == pc::DosOperation::Close ||
                           call.operation == pc::DosOperation::Delete)) {
          return pc::dos_error::kAccessDenied;
        }
        return 0;
      });
  EXPECT_EQ(run.exitCode, pc::dos_error::kDiskWriteError);
  EXPECT_NE(run.report.find("Disk write error"), std::string::npos) << run.report;
  EXPECT_EQ(ReadFile(dir / kTarget), std::string(kEarlier));
  EXPECT_EQ(PlainTextScreenProblems(run.final), "");
}

TEST(FileFaults, AFailedSecondApplicationKeepsTheFirstOfTheSameRun) {
  // Esc in the closing box, the same position again, Enter takes the offered abbreviation: the
  // second file of that name fails half way, and the first one, written minutes earlier in the
  // same run, must survive it byte for byte.
  const std::string script = std::string(kApplication.substr(0, kApplication.size() - 1)) +
                             "<Esc>3Other Answer<F10><Enter>x";
  TempDirectory clean;
  const InProcessRun first = RunInProcess(clean.Path(), std::string(kApplication));
  ASSERT_EQ(first.exitCode, 0) << first.report;
  const auto firstFile = ReadFile(clean / kTarget);
  ASSERT_TRUE(firstFile);

  TempDirectory dir;
  int creates = 0;
  size_t failedAt = 0;
  const InProcessRun run =
      RunInProcess(dir.Path(), script, [&](const DosCall& call, size_t i) -> uint16_t {
        if (call.operation == pc::DosOperation::Create) ++creates;
        if (creates == 2 && call.operation == pc::DosOperation::Write && failedAt == 0) {
          failedAt = i + 10;
        }
        return i == failedAt && failedAt != 0 ? pc::dos_error::kDiskWriteError : uint16_t{0};
      });
  ASSERT_EQ(creates, 2);
  EXPECT_EQ(run.exitCode, pc::dos_error::kDiskWriteError) << run.report;
  EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{std::string(kTarget)});
  EXPECT_EQ(ReadFile(dir / kTarget), firstFile);
  EXPECT_NE(run.unsavedApplication.find("\"Other Answer\""), std::string::npos)
      << "the second application is the one handed back";
  EXPECT_EQ(PlainTextScreenProblems(run.final), "");
}

TEST(FileFaults, TheRunEndedFromOutsideMidFileLeavesNoTemporaryFile) {
  // The front end may end the run at any moment (window closed, signal, hang-up): if that
  // happens while the file is being written, the half-written temporary file goes with it.
  const auto& calls = CleanCalls();
  for (size_t index = 0; index < calls.size(); ++index) {
    if (calls[index].operation != pc::DosOperation::Create &&
        calls[index].operation != pc::DosOperation::Write) {
      continue;  // the hook runs before those two touch the host; the others hold a host file
    }
    SCOPED_TRACE("ended at call " + std::to_string(index));
    TempDirectory dir;
    WriteFile(dir / kTarget, kEarlier);
    const InProcessRun run =
        RunInProcess(dir.Path(), kApplication, [&](const DosCall&, size_t i) -> uint16_t {
          if (i == index) throw pc::Shutdown("ended from outside", 128 + 15);
          return 0;
        });
    EXPECT_EQ(run.exitCode, 128 + 15);
    EXPECT_FALSE(run.musicPlaying) << "the music was not stopped";
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{std::string(kTarget)});
    EXPECT_EQ(ReadFile(dir / kTarget), std::string(kEarlier));
  }
}

}  // namespace
}  // namespace hardening
