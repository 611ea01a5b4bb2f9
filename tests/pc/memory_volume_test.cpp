// The DOS layer on a drive held in memory: the same file semantics as on a host directory.

#include "pc/memory_volume.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pc/dos.h"

namespace {

std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

struct MemoryDos : ::testing::Test {
  std::shared_ptr<pc::MemoryVolume> drive = std::make_shared<pc::MemoryVolume>(100);
  pc::Dos dos{drive};

  void Put(const std::string& name, const std::string& text) {
    int h = -1;
    ASSERT_EQ(dos.Create(name, h), 0);
    ASSERT_EQ(dos.Write(h, Bytes(text)), 0);
    ASSERT_EQ(dos.Close(h), 0);
  }
};

TEST_F(MemoryDos, WrittenFileIsRenamedIntoPlaceWithItsBytes) {
  int h = -1;
  ASSERT_EQ(dos.Create("AB-CODE.TMP", h), 0);
  ASSERT_EQ(dos.Write(h, Bytes("line\r\n")), 0);
  // Renamed while open: later writes land under the new name, as on a host drive.
  ASSERT_EQ(dos.Rename("AB-CODE.TMP", "AB-CODE.APP"), 0);
  ASSERT_EQ(dos.Write(h, Bytes("\x1A")), 0);
  ASSERT_EQ(dos.Close(h), 0);
  EXPECT_EQ(drive->Read("AB-CODE.APP"), std::string("line\r\n\x1A"));
  EXPECT_FALSE(dos.Exists("AB-CODE.TMP"));
  EXPECT_EQ(drive->Read("AB-CODE.TMP"), std::nullopt);
  EXPECT_EQ(dos.Close(h), pc::dos_error::kInvalidHandle);
  EXPECT_EQ(dos.Create("../X", h), pc::dos_error::kPathNotFound);
}

TEST_F(MemoryDos, ExclusiveCreateAndRenameLeaveWhatIsThere) {
  Put("A.APP", "theirs");
  Put("A.TMP", "mine");
  int h = -1;
  EXPECT_EQ(dos.CreateNew("A.APP", h), pc::dos_error::kFileExists);
  EXPECT_EQ(dos.RenameNew("A.TMP", "A.APP"), pc::dos_error::kFileExists);
  EXPECT_EQ(drive->Read("A.APP"), "theirs");
  EXPECT_EQ(drive->Read("A.TMP"), "mine");
  ASSERT_EQ(dos.RenameNew("A.TMP", "A.AP1"), 0);
  EXPECT_EQ(drive->Read("A.AP1"), "mine");
  EXPECT_FALSE(dos.Exists("A.TMP"));
  EXPECT_EQ(dos.Rename("MISSING", "B.APP"), pc::dos_error::kPathNotFound);
  EXPECT_EQ(dos.Delete("MISSING"), pc::dos_error::kPathNotFound);
  // Create without exclusivity truncates.
  Put("A.APP", "new");
  EXPECT_EQ(drive->Read("A.APP"), "new");
}

// The drive's size is its free space: a write that does not fit fails as on a full disk, and
// deleting or replacing a file gives its bytes back.
TEST_F(MemoryDos, FullDriveFailsTheWriteAndFreedBytesReturn) {
  EXPECT_EQ(dos.DiskFree(), 100);
  Put("A.TMP", std::string(60, 'a'));
  Put("B.TMP", std::string(30, 'b'));
  EXPECT_EQ(dos.DiskFree(), 10);
  int h = -1;
  ASSERT_EQ(dos.Create("C.TMP", h), 0);
  EXPECT_EQ(dos.Write(h, Bytes(std::string(11, 'c'))), pc::dos_error::kDiskWriteError);
  EXPECT_EQ(dos.Write(h, Bytes(std::string(10, 'c'))), 0);
  EXPECT_EQ(dos.Close(h), 0);
  EXPECT_EQ(dos.DiskFree(), 0);
  // The copy that stands for a second name needs room of its own.
  EXPECT_EQ(dos.RenameNew("B.TMP", "B.APP"), pc::dos_error::kDiskWriteError);
  ASSERT_EQ(dos.Rename("C.TMP", "A.TMP"), 0);  // A's 60 bytes replaced by C's 10
  EXPECT_EQ(dos.DiskFree(), 60);
  ASSERT_EQ(dos.RenameNew("B.TMP", "B.APP"), 0);
  EXPECT_EQ(dos.DiskFree(), 60);
  ASSERT_EQ(dos.Delete("B.APP"), 0);
  EXPECT_EQ(dos.DiskFree(), 90);
}

}  // namespace
