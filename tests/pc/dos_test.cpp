// DOS files in the current directory, error numbers, fault injection and free space.

#include "pc/dos.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/name_kinds.h"
#include "tests/support/temp_directory.h"

namespace {

namespace fs = std::filesystem;

// Runs pc::Dos over a real host directory and checks two things after each scenario: the DOS error
// number a call returns, with 0 for success, and what is then on the disk. GoogleTest builds a new
// fixture for each test, so every test starts in its own temporary directory and makes its own Dos
// over it. Files that must exist beforehand are mostly written straight through the host, which
// keeps them out of the Dos being tested. Read gives an empty string when there is no content to
// return, so an empty result alone does not prove that a file exists.
struct DosTest : ::testing::Test {
  test_support::TempDirectory dir{"dos"};
  std::string Read(const std::string& name) { return dir.File(name).value_or(""); }
};

TEST_F(DosTest, CreateWriteCloseRename) {
  pc::Dos dos(dir);
  int h = -1;
  ASSERT_EQ(dos.Create("AB-CODE.TMP", h), 0);
  const std::string text = "line\r\n";
  ASSERT_EQ(dos.Write(h, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}), 0);
  ASSERT_EQ(dos.Close(h), 0);
  ASSERT_EQ(dos.Rename("AB-CODE.TMP", "AB-CODE.APP"), 0);
  EXPECT_EQ(Read("AB-CODE.APP"), text);
  EXPECT_FALSE(dos.Exists("AB-CODE.TMP"));
  // h still holds the number that was closed above, so a second Close must find that handle
  // retired.
  EXPECT_EQ(dos.Close(h), pc::dos_error::kInvalidHandle);
}

TEST_F(DosTest, NamesThatLeaveTheDirectoryAreRefused) {
  pc::Dos dos(dir);
  int h = -1;
  // Covers a parent path, both kinds of slash, a drive letter, the bare parent name and the empty
  // name; all get the same error number.
  for (const char* name : {"../x", "a/b", "C:X", "..", "", "a\\b"}) {
    EXPECT_EQ(dos.Create(name, h), pc::dos_error::kPathNotFound) << name;
  }
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(DosTest, HostErrorsBecomeDosErrorNumbers) {
  // Making a Dos over a directory that does not exist is no error in itself; the failure shows at
  // the first call that needs the directory.
  pc::Dos dos(dir / "missing");
  int h = -1;
  EXPECT_EQ(dos.Create("A.APP", h), pc::dos_error::kPathNotFound);
  EXPECT_NE(dos.HostReason().find("A.APP"), std::string::npos);
  // A directory already holding the name turns the same call into access denied, where the missing
  // parent gave path not found.
  fs::create_directory(dir / "A.APP");
  pc::Dos here(dir);
  EXPECT_EQ(here.Create("A.APP", h), pc::dos_error::kAccessDenied);
  // A full disk is hard to arrange on the host, so the errno conversion is called directly.
  EXPECT_EQ(pc::DosErrorFromErrno(ENOSPC), pc::dos_error::kDiskWriteError);
}

TEST_F(DosTest, FaultHookFailsTheChosenOperation) {
  // The hook sees each operation before its result is settled: a nonzero return becomes the call's
  // error, and 0 lets the call go ahead, as Create and Close do here.
  pc::Dos dos(dir, {.fault = [](pc::DosOperation op, std::string_view) {
                return op == pc::DosOperation::Write ? pc::dos_error::kDiskWriteError : uint16_t{0};
              }});
  int h = -1;
  ASSERT_EQ(dos.Create("F.APP", h), 0);
  const uint8_t byte = 'x';
  EXPECT_EQ(dos.Write(h, {&byte, 1}), pc::dos_error::kDiskWriteError);
  // A failed write does not cost the caller the handle: it is still open and must still be closed.
  EXPECT_EQ(dos.Close(h), 0);
  EXPECT_EQ(Read("F.APP"), "");
}

TEST_F(DosTest, DiskFreeIsRealCappedOrOverridden) {
  pc::Dos dos(dir);
  const int64_t free = dos.DiskFree();
  EXPECT_GT(free, 0);
  // The cap is 65535 times 32768, or 2147450880, which is 32768 short of 2^31 and so still fits a
  // signed 32-bit number.
  EXPECT_LE(free, int64_t{65535} * 32768);
  // The override is handed back exactly, with no rounding to a cluster size: 3999 stays 3999.
  dos.diskFreeOverride = 3999;
  EXPECT_EQ(dos.DiskFree(), 3999);
  // Free space that cannot be found out is reported as a negative number, so callers must test the
  // sign before comparing sizes.
  pc::Dos gone(dir / "no-such-dir");
  EXPECT_LT(gone.DiskFree(), 0);
}

}  // namespace

namespace {

TEST_F(DosTest, CreateNewLeavesWhatIsThereAlone) {
  pc::Dos dos(dir);
  std::ofstream(dir / "MINE.$$$") << "mine";
  // A directory takes up a name just as a file does, and gives the same file-exists error.
  fs::create_directory(dir / "DIR.$$$");
  int h = -1;
  EXPECT_EQ(dos.CreateNew("MINE.$$$", h), pc::dos_error::kFileExists);
  EXPECT_EQ(dos.CreateNew("DIR.$$$", h), pc::dos_error::kFileExists);
  EXPECT_EQ(Read("MINE.$$$"), "mine");
  ASSERT_EQ(dos.CreateNew("NEW.$$$", h), 0);
  EXPECT_EQ(dos.Close(h), 0);
  EXPECT_TRUE(dos.Exists("NEW.$$$"));
}

}  // namespace

namespace {

TEST_F(DosTest, RenameNewNeverReplaces) {
  pc::Dos dos(dir);
  std::ofstream(dir / "A.APP") << "theirs";
  std::ofstream(dir / "A.TMP") << "mine";
  // The refusal must leave both names as they were, so the caller can try again with another
  // target, as the A.AP1 call below does.
  EXPECT_EQ(dos.RenameNew("A.TMP", "A.APP"), pc::dos_error::kFileExists);
  EXPECT_EQ(Read("A.APP"), "theirs");
  EXPECT_EQ(Read("A.TMP"), "mine");
  ASSERT_EQ(dos.RenameNew("A.TMP", "A.AP1"), 0);
  EXPECT_EQ(Read("A.AP1"), "mine");
  EXPECT_FALSE(dos.Exists("A.TMP"));
}

// The renamed hook names a file only once it is in place: a refused or failed rename is silent.
TEST_F(DosTest, RenamedHookNamesOnlyRenamesThatSucceeded) {
  std::vector<std::string> renamed;
  pc::Dos dos(dir, {.fault =
                        [](pc::DosOperation, std::string_view name) {
                          // For a rename the hook is given the target name, so this fails C.TMP to
                          // C.APP and lets the other renames through.
                          return name == "C.APP" ? pc::dos_error::kWriteProtected : uint16_t{0};
                        },
                    .renamed = [&](std::string_view name) { renamed.emplace_back(name); }});
  std::ofstream(dir / "A.APP") << "theirs";
  for (const char* name : {"A.TMP", "B.TMP", "C.TMP"}) std::ofstream(dir / name) << "mine";
  // Three different failures follow: a target already taken, a missing source and an injected
  // fault. None may reach the renamed hook.
  EXPECT_EQ(dos.RenameNew("A.TMP", "A.APP"), pc::dos_error::kFileExists);
  EXPECT_NE(dos.Rename("MISSING.TMP", "M.APP"), 0);
  EXPECT_EQ(dos.Rename("C.TMP", "C.APP"), pc::dos_error::kWriteProtected);
  EXPECT_EQ(renamed, std::vector<std::string>{});
  ASSERT_EQ(dos.RenameNew("A.TMP", "A.AP1"), 0);
  // Plain Rename may replace the existing A.APP, and the hook then reports the new name, not
  // B.TMP.
  ASSERT_EQ(dos.Rename("B.TMP", "A.APP"), 0);
  EXPECT_EQ(renamed, (std::vector<std::string>{"A.AP1", "A.APP"}));
}

}  // namespace

namespace {

// A file without a write bit is DOS's read-only file: neither creating over it nor renaming onto
// it may touch it, even for root, whom the host itself would let through.
TEST_F(DosTest, AReadOnlyFileRefusesCreateAndReplace) {
  for (bool byRename : {false, true}) {
    SCOPED_TRACE(byRename ? "rename onto it" : "create over it");
    pc::Dos dos(dir);
    std::ofstream(dir / "A.APP") << "kept";
    fs::permissions(dir / "A.APP", fs::perms::owner_read | fs::perms::group_read);
    uint16_t error = 0;
    int h = -1;
    if (byRename) {
      std::ofstream(dir / "A.TMP") << "new";
      error = dos.Rename("A.TMP", "A.APP");
      // A refused rename must also keep the source, or the new content would be lost.
      EXPECT_EQ(Read("A.TMP"), "new");
    } else {
      error = dos.Create("A.APP", h);
    }
    EXPECT_EQ(error, pc::dos_error::kAccessDenied);
    EXPECT_NE(dos.HostReason().find("read-only"), std::string::npos) << dos.HostReason();
    EXPECT_EQ(Read("A.APP"), "kept");
    fs::permissions(dir / "A.APP", fs::perms::owner_all);
    fs::remove(dir / "A.APP");
    // In the create pass there is no A.TMP; fs::remove then just returns false.
    fs::remove(dir / "A.TMP");
  }
  // With the owner's write bit back it is an ordinary file again.
  pc::Dos dos(dir);
  std::ofstream(dir / "B.APP") << "old";
  std::ofstream(dir / "B.TMP") << "new";
  fs::permissions(dir / "B.APP", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(dos.Rename("B.TMP", "B.APP"), 0);
  EXPECT_EQ(Read("B.APP"), "new");
}

}  // namespace

namespace {

// Every DOS file call against every kind of thing a name may stand for, none of them followed as
// a link: whatever is there makes the name taken (the exclusive calls refuse it); only a regular
// file with a write bit may be truncated or replaced, the rest is access denied and left as it
// was; nothing is ever written through a link, and no call waits on a FIFO.
TEST_F(DosTest, EveryKindOfNameIsTakenAndOnlyAWritableFileIsReplaced) {
  using test_support::NameKindFixture;
  // Pairs what is put on the disk with what Look must report. All three link kinds are Link,
  // whatever they point to, and FIFO and socket share Other.
  const struct {
    NameKindFixture kind;
    pc::NameKind seen;
  } cases[] = {
      {NameKindFixture::RegularFile, pc::NameKind::File},
      {NameKindFixture::ReadOnlyFile, pc::NameKind::ReadOnlyFile},
      {NameKindFixture::LinkToFile, pc::NameKind::Link},
      {NameKindFixture::DanglingLink, pc::NameKind::Link},
      {NameKindFixture::LinkLoop, pc::NameKind::Link},
      {NameKindFixture::Directory, pc::NameKind::Directory},
      {NameKindFixture::Fifo, pc::NameKind::Other},
      {NameKindFixture::Socket, pc::NameKind::Other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(test_support::NameKindLabel(c.kind));
    for (const char* call : {"Create", "CreateNew", "Rename", "RenameNew"}) {
      SCOPED_TRACE(call);
      // New directories for each of the 32 combinations (8 kinds by 4 calls) keep one call's
      // effects out of the next.
      test_support::TempDirectory here("dos-kinds"), elsewhere("elsewhere");
      test_support::MakeNameOfKind(c.kind, here, "A.APP", elsewhere);
      test_support::WriteFile(here / "A.TMP", "new");
      const std::string before = test_support::DescribeName(here / "A.APP");
      // Lies outside the drive's directory; comparing it before and after shows whether a call
      // wrote through a link.
      const std::string outside = test_support::DescribeName(elsewhere / "target.txt");
      pc::Dos dos(here.Path());
      EXPECT_TRUE(dos.Exists("A.APP"));
      EXPECT_EQ(dos.Look("A.APP"), c.seen);
      const std::string name = call;
      int h = -1;
      uint16_t error = 0;
      if (name == "Create") error = dos.Create("A.APP", h);
      if (name == "CreateNew") error = dos.CreateNew("A.APP", h);
      if (name == "Rename") error = dos.Rename("A.TMP", "A.APP");
      if (name == "RenameNew") error = dos.RenameNew("A.TMP", "A.APP");
      // Only a successful create sets h; after a rename it is still -1 and there is nothing to
      // close.
      if (error == 0 && h >= 0) {
        EXPECT_EQ(dos.Close(h), 0);
      }
      const bool replaceable = c.seen == pc::NameKind::File;
      const bool exclusive = name == "CreateNew" || name == "RenameNew";
      if (exclusive) {
        EXPECT_EQ(error, pc::dos_error::kFileExists);
      } else if (replaceable) {
        EXPECT_EQ(error, 0) << dos.HostReason();
      } else {
        EXPECT_EQ(error, pc::dos_error::kAccessDenied) << dos.HostReason();
        EXPECT_NE(dos.HostReason().find("A.APP"), std::string::npos) << dos.HostReason();
      }
      // For example, RenameNew onto a regular file must change nothing, while Rename onto the same
      // file succeeds and skips these checks.
      if (exclusive || !replaceable) {
        EXPECT_EQ(test_support::DescribeName(here / "A.APP"), before);
        EXPECT_EQ(test_support::ReadFile(here / "A.TMP"), "new");
      }
      EXPECT_EQ(test_support::DescribeName(elsewhere / "target.txt"), outside);
    }
  }
}

TEST_F(DosTest, NothingHasAFreeNameOrOneThatIsNotPlain) {
  pc::Dos dos(dir);
  EXPECT_EQ(dos.Look("FREE.APP"), pc::NameKind::Free);
  EXPECT_FALSE(dos.Exists("FREE.APP"));
  // Free does not promise that a name can be created: Create refuses this same name with path not
  // found.
  EXPECT_EQ(dos.Look("../x"), pc::NameKind::Free);
}

}  // namespace
