// Drop files as boards write them, and as they break: the two forms read field by field, the form
// told from the name or the first line, and every malformed file refused with the file, the line
// and what is wrong.

#include "host/door/drop_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/door/door_process.h"
#include "tests/support/name_kinds.h"
#include "tests/support/temp_directory.h"

namespace {

using host::door::CommType;
using host::door::DropFileFormat;
using host::door::ParseDropFile;

// Ends every line, the last one too; no lines at all give an empty text.
std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string s;
  for (const std::string& l : lines) s += l + end;
  return s;
}

// The element at index i is line i + 1 of the file: the alias is at 6, the minutes left at 8 and
// the node at 10. Tests below change single elements by these positions.
std::vector<std::string> Door32(int commType = 2, const std::string& handle = "7") {
  return {std::to_string(commType),
          handle,
          "115200",
          "Lumetra BBS",
          "12",
          "Oren Tamblyn",
          "Oren",
          "50",
          "30",
          "1",
          "4"};
}

// The 52-line DOOR.SYS with the fields the door reads set.
std::vector<std::string> DoorSys() {
  std::vector<std::string> l(52, "0");
  l[0] = "COM1:";
  l[1] = "57600";
  l[3] = "2";
  l[9] = "Ilsa Quentry";
  l[14] = "110";
  l[18] = "45";
  l[19] = "GR";
  l[25] = "17";
  l[35] = "Ilsa";
  return l;
}

// The numeric fields all have different values, so two fields read in the wrong order cannot
// cancel out. The path also shows that the form is recognised behind a directory.
TEST(DropFile, Door32SysFieldsInOrder) {
  const auto r = ParseDropFile("/bbs/temp/4/DOOR32.SYS", Lines(Door32()));
  // Stops the test when nothing was parsed, and prints the reason, so the dereference below never
  // meets an empty result.
  ASSERT_TRUE(r.file) << r.error;
  const host::door::DropFile& d = *r.file;
  EXPECT_EQ(d.format, DropFileFormat::Door32Sys);
  EXPECT_EQ(d.commType, CommType::Telnet);
  EXPECT_EQ(d.commHandle, 7);
  EXPECT_EQ(d.baud, 115200);
  EXPECT_EQ(d.bbsId, "Lumetra BBS");
  EXPECT_EQ(d.userRecord, 12);
  EXPECT_EQ(d.realName, "Oren Tamblyn");
  EXPECT_EQ(d.alias, "Oren");
  EXPECT_EQ(d.securityLevel, 50);
  EXPECT_EQ(d.minutesLeft, 30);
  EXPECT_EQ(d.emulation, 1);
  EXPECT_EQ(d.node, 4);
}

TEST(DropFile, DoorSysFieldsFromTheirLines) {
  const auto r = ParseDropFile("DOOR.SYS", Lines(DoorSys()));
  ASSERT_TRUE(r.file) << r.error;
  const host::door::DropFile& d = *r.file;
  EXPECT_EQ(d.format, DropFileFormat::DoorSys);
  EXPECT_EQ(d.commType, CommType::Serial);
  // This form names a COM port and carries no descriptor, so the handle stays at -1.
  EXPECT_EQ(d.commHandle, -1);
  EXPECT_EQ(d.baud, 57600);
  EXPECT_EQ(d.node, 2);
  EXPECT_EQ(d.realName, "Ilsa Quentry");
  EXPECT_EQ(d.securityLevel, 110);
  EXPECT_EQ(d.minutesLeft, 45);
  EXPECT_EQ(d.emulation, 1);
  EXPECT_EQ(d.userRecord, 17);
  EXPECT_EQ(d.alias, "Ilsa");
}

// Reads from disk through ReadDropFile, where the tests above hand text to the parser. The session
// tests that start the door with the local fixture look for the alias Vesk on the screen, so a
// change to that file must be made in both places.
TEST(DropFile, TheFixturesAsBoardsWriteThem) {
  const auto local = host::door::ReadDropFile(door_test::Fixture("local/DOOR32.SYS"));
  ASSERT_TRUE(local.file) << local.error;
  EXPECT_EQ(local.file->commType, CommType::Local);
  EXPECT_EQ(local.file->alias, "Vesk");
  const auto doorSys = host::door::ReadDropFile(door_test::Fixture("doorsys/DOOR.SYS"));
  ASSERT_TRUE(doorSys.file) << doorSys.error;
  EXPECT_EQ(doorSys.file->alias, "Ilsa");
  EXPECT_EQ(doorSys.file->minutesLeft, 45);
}

// Line ends, padding and a DOS end-of-file mark do not change what is read.
TEST(DropFile, LineEndsPaddingAndCtrlZ) {
  struct Case {
    const char* what;
    std::string text;
  };
  std::vector<std::string> padded = Door32();
  // Blanks go on both sides of a number and after a name, since both kinds of field must be
  // trimmed.
  padded[8] = "  30 ";
  padded[6] = "Oren  ";
  // The second case cuts the final CR LF off, two bytes. In the fourth, the mark follows a
  // complete file, and what comes after it must be ignored.
  const Case cases[] = {
      {"LF only", Lines(Door32(), "\n")},
      {"no end on the last line", Lines(Door32()).substr(0, Lines(Door32()).size() - 2)},
      {"blanks around values", Lines(padded)},
      {"Ctrl-Z and junk after it", Lines(Door32()) + "\x1A\x1A garbage\r\n"},
      {"extra lines after the eleventh", Lines(Door32()) + "extra\r\nlines\r\n"},
  };
  for (const Case& c : cases) {
    const auto r = ParseDropFile("DOOR32.SYS", c.text);
    ASSERT_TRUE(r.file) << c.what << ": " << r.error;
    EXPECT_EQ(r.file->minutesLeft, 30) << c.what;
    EXPECT_EQ(r.file->alias, "Oren") << c.what;
    // The node is on the eleventh and last line read, the one at risk when the line end is missing
    // or something follows.
    EXPECT_EQ(r.file->node, 4) << c.what;
  }
}

// A known name decides, whatever its case or directory. Under any other name the first line does:
// "0" means a DOOR32.SYS and "COM1:" a DOOR.SYS.
TEST(DropFile, FormFromTheNameOrElseTheFirstLine) {
  struct Case {
    const char* name;
    std::string text;
    DropFileFormat format;
  };
  const Case cases[] = {
      {"/bbs/node1/door32.sys", Lines(Door32()), DropFileFormat::Door32Sys},
      {"Door.Sys", Lines(DoorSys()), DropFileFormat::DoorSys},
      {"/tmp/caller-4.drop", Lines(Door32(0)), DropFileFormat::Door32Sys},
      {"/tmp/caller-4.drop", Lines(DoorSys()), DropFileFormat::DoorSys},
  };
  for (const Case& c : cases) {
    const auto r = ParseDropFile(c.name, c.text);
    ASSERT_TRUE(r.file) << c.name << ": " << r.error;
    EXPECT_EQ(r.file->format, c.format) << c.name;
  }
}

TEST(DropFile, ComPortsOfDoorSys) {
  struct Case {
    const char* line;
    CommType type;
  };
  // Port 0 stands for a local caller and other ports for a serial line. Lower case, a missing
  // colon and a two-digit port are all accepted.
  const Case cases[] = {{"COM0:", CommType::Local},
                        {"COM1:", CommType::Serial},
                        {"com2", CommType::Serial},
                        {"COM16:", CommType::Serial}};
  for (const Case& c : cases) {
    auto lines = DoorSys();
    lines[0] = c.line;
    const auto r = ParseDropFile("DOOR.SYS", Lines(lines));
    ASSERT_TRUE(r.file) << c.line << ": " << r.error;
    EXPECT_EQ(r.file->commType, c.type) << c.line;
  }
}

// Each malformed file is refused with a message that names the file, the line and the fault.
TEST(DropFile, MalformedFilesAreRefusedWithFileLineAndFault) {
  // The message is compared whole, so a change of wording in the parser needs the same change
  // here.
  struct Case {
    const char* what;
    const char* name;
    std::string text;
    const char* error;  // the whole message
  };
  // Takes the line number as the message prints it, counted from 1: door32With(9, "-5") replaces
  // index 8 and expects "DOOR32.SYS:9:".
  const auto door32With = [](size_t line, const std::string& value) {
    auto l = Door32();
    l[line - 1] = value;
    return Lines(l);
  };
  const auto doorSysWith = [](size_t line, const std::string& value) {
    auto l = DoorSys();
    l[line - 1] = value;
    return Lines(l);
  };
  const Case cases[] = {
      {"empty", "DOOR32.SYS", "", "DOOR32.SYS: the drop file is empty"},
      {"cut short", "DOOR32.SYS", Lines({"2", "7", "115200", "Lumetra"}),
       "DOOR32.SYS:5: the file ends here, but a DOOR32.SYS has 11 lines"},
      {"comm type out of range", "DOOR32.SYS", door32With(1, "3"),
       "DOOR32.SYS:1: comm type \"3\" must be 0 to 2"},
      {"DOOR.SYS content under the DOOR32.SYS name", "DOOR32.SYS", Lines(DoorSys()),
       "DOOR32.SYS:1: comm type \"COM1:\" is not a whole number (0 local, 1 serial, 2 telnet; a "
       "COM port is the first line of a DOOR.SYS)"},
      {"socket handle not a number", "DOOR32.SYS", door32With(2, "sock7"),
       "DOOR32.SYS:2: comm handle \"sock7\" is not a whole number"},
      {"negative handle", "DOOR32.SYS", door32With(2, "-1"),
       "DOOR32.SYS:2: comm handle \"-1\" must be 0 to 2147483647"},
      {"minutes not a number", "DOOR32.SYS", door32With(9, "lots"),
       "DOOR32.SYS:9: minutes left \"lots\" is not a whole number"},
      {"negative minutes", "DOOR32.SYS", door32With(9, "-5"),
       "DOOR32.SYS:9: minutes left \"-5\" must be 0 or more"},
      {"emulation out of range", "DOOR32.SYS", door32With(10, "9"),
       "DOOR32.SYS:10: emulation \"9\" must be 0 to 4"},
      {"node missing", "DOOR32.SYS", door32With(11, ""),
       "DOOR32.SYS:11: node \"\" is not a whole number"},
      {"a number too long to hold", "DOOR32.SYS", door32With(3, "99999999999999999999999"),
       "DOOR32.SYS:3: baud rate \"99999999999999999999999\" is too large"},
      {"twenty-digit minutes left", "DOOR32.SYS", door32With(9, "12345678901234567890"),
       "DOOR32.SYS:9: minutes left \"12345678901234567890\" is too large"},
      {"too large for its range", "DOOR32.SYS", door32With(2, "1234567890123456789012"),
       "DOOR32.SYS:2: comm handle \"1234567890123456789012\" is too large (it must be 0 to "
       "2147483647)"},
      {"too small to hold", "DOOR32.SYS", door32With(9, "-12345678901234567890"),
       "DOOR32.SYS:9: minutes left \"-12345678901234567890\" is too small (it must be 0 or "
       "more)"},
      {"digits and more", "DOOR32.SYS", door32With(9, "123456789012345678901x"),
       "DOOR32.SYS:9: minutes left \"123456789012345678901x\" is not a whole number"},
      {"control bytes in a bad value are not echoed", "DOOR32.SYS", door32With(9, "\x1b[2J"),
       "DOOR32.SYS:9: minutes left \"?[2J\" is not a whole number"},
      {"DOOR.SYS cut short", "DOOR.SYS", Lines({"COM1:", "57600"}),
       "DOOR.SYS:3: the file ends here, but a DOOR.SYS has 52 lines"},
      {"DOOR.SYS port", "DOOR.SYS", doorSysWith(1, "LPT1:"),
       "DOOR.SYS:1: COM port \"LPT1:\" is not COM0: to COMn:"},
      {"DOOR.SYS minutes", "DOOR.SYS", doorSysWith(19, "forty"),
       "DOOR.SYS:19: minutes left \"forty\" is not a whole number"},
      {"DOOR.SYS node", "DOOR.SYS", doorSysWith(4, "two"),
       "DOOR.SYS:4: node \"two\" is not a whole number"},
      {"neither form", "caller.drop", Lines({"hello", "world"}),
       "caller.drop:1: \"hello\" starts neither a DOOR32.SYS (a comm type 0, 1 or 2) nor a "
       "DOOR.SYS (a COM port, COM0: for a local caller)"},
      {"far too large", "DOOR32.SYS", std::string(100000, '0'),
       "DOOR32.SYS: more than 65536 bytes, too large for a drop file"},
  };
  for (const Case& c : cases) {
    const auto r = ParseDropFile(c.name, c.text);
    // A refusal must leave no half-filled result beside its message.
    EXPECT_FALSE(r.file) << c.what;
    EXPECT_EQ(r.error, c.error) << c.what;
  }
}

TEST(DropFile, MissingOrUnreadableFileIsNamed) {
  test_support::TempDirectory dir;
  // The directory is fresh and empty, so the name cannot exist. The end of the expected message is
  // the system's own text for that error.
  const auto missing = host::door::ReadDropFile(dir.Path() / "DOOR32.SYS");
  EXPECT_FALSE(missing.file);
  EXPECT_EQ(missing.error, (dir.Path() / "DOOR32.SYS").string() +
                               ": cannot read the drop file: No such file or directory");
  // Linux lets a directory be opened for reading and fails only at the read, so this case has a
  // message of its own.
  const auto directory = host::door::ReadDropFile(dir.Path());
  EXPECT_FALSE(directory.file);
  EXPECT_EQ(directory.error, dir.Path().string() + ": is a directory, not a drop file");
}

// A FIFO (or a socket, or a link to either) in the drop file's place must not hold the door in
// open() or read() for a writer that never comes: it is refused at once, as no drop file.
TEST(DropFile, AFifoOrASocketIsRefusedWithoutWaiting) {
  using test_support::NameKindFixture;
  // The second directory is handed to the helper that makes the names; the drop file's name itself
  // is always in the first.
  test_support::TempDirectory dir, elsewhere("elsewhere");
  for (NameKindFixture kind : {NameKindFixture::Fifo, NameKindFixture::Socket}) {
    // Adds the kind to any failure message, since both rounds run the same checks.
    SCOPED_TRACE(test_support::NameKindLabel(kind));
    test_support::MakeNameOfKind(kind, dir.Path(), "DOOR32.SYS", elsewhere.Path());
    const auto r = host::door::ReadDropFile(dir.Path() / "DOOR32.SYS");
    EXPECT_FALSE(r.file);
    // Only the telling part is matched. If the FIFO were opened in the ordinary way, the test
    // would hang here rather than fail.
    EXPECT_NE(r.error.find("is not a regular file"), std::string::npos) << r.error;
    // Frees the name for the next kind.
    std::filesystem::remove(dir.Path() / "DOOR32.SYS");
  }
  test_support::MakeNameOfKind(NameKindFixture::Fifo, dir.Path(), "fifo", elsewhere.Path());
  // The link is judged by what it leads to, so a FIFO behind a harmless name is refused like the
  // FIFO itself.
  std::filesystem::create_symlink(dir.Path() / "fifo", dir.Path() / "DOOR.SYS");
  EXPECT_NE(host::door::ReadDropFile(dir.Path() / "DOOR.SYS").error.find("is not a regular file"),
            std::string::npos);
}

// The value has more digits than the twenty-digit one refused as too large above, yet it is only
// 60: size must be judged by value, not by length.
TEST(DropFile, LeadingZerosDoNotMakeANumberTooLarge) {
  auto l = Door32();
  l[8] = "0000000000000000000000060";
  const auto r = ParseDropFile("DOOR32.SYS", Lines(l));
  ASSERT_TRUE(r.file) << r.error;
  EXPECT_EQ(r.file->minutesLeft, 60);
}

}  // namespace
