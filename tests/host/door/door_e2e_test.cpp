// The quorvelin executable as a door, run the way Linux boards run doors: the caller on standard
// I/O (pipes, or a pseudo-terminal smaller than the screen), or on an inherited telnet socket
// named in DOOR32.SYS. A caller types a whole application and the file lands in the save
// directory; every byte sent is raw CP437 with 16-colour SGR and cursor moves only, and never
// scrolls an 80x25 screen; carrier loss mid-form leaves nothing; the time limit and the idle limit
// end the session with a message; another caller's file of the same name is kept. Every wait is
// for what the caller's screen shows or for the door's exit.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/door/door_process.h"
#include "tests/support/temp_directory.h"
#include "tools/ptyharness/pty_session.h"

namespace door_test {
void PrintTo(Link link, std::ostream* os) { *os << (link == Link::Socket ? "socket" : "stdio"); }
}  // namespace door_test

namespace {

using door_test::BbsTerminal;
using door_test::DoorProcess;
using door_test::Fixture;
using door_test::Link;
using test_support::TempDirectory;
using namespace std::chrono_literals;
using namespace std::string_literals;

constexpr const char* kF10 = "\x1b[21~";  // as SyncTERM and xterm send it

// What the caller's screen shows: the wire without telnet's commands, on an ANSI.SYS-style
// terminal.
struct CallerScreen {
  explicit CallerScreen(std::string_view wire, Link link)
      : bytes(link == Link::Socket ? door_test::StripTelnet(wire) : std::string(wire)),
        term(BbsTerminal::Wrap::Immediate) {
    term.Feed(bytes);
  }
  bool Has(std::string_view text) const {
    for (int y = 0; y < BbsTerminal::kRows; ++y) {
      if (term.RowText(y).find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::string Dump() const {
    std::string s;
    for (int y = 0; y < BbsTerminal::kRows; ++y) s += term.RowText(y) + "\n";
    return s;
  }
  std::string bytes;
  BbsTerminal term;
};

bool WaitForScreen(DoorProcess& door, Link link, std::string_view text,
                   std::chrono::milliseconds timeout = 20s) {
  const bool shown = door.WaitFor(
      [&](std::string_view out) { return CallerScreen(out, link).Has(text); }, timeout);
  if (!shown) {
    ADD_FAILURE() << "never shown: " << text << "\n" << CallerScreen(door.Output(), link).Dump();
  }
  return shown;
}

std::string Enter(Link link) { return link == Link::Socket ? std::string("\r\0", 2) : "\r"; }

std::vector<std::string> DoorArgs(const std::string& fixture, const TempDirectory& save,
                                  std::vector<std::string> more = {}) {
  std::vector<std::string> args{"--door", Fixture(fixture).string(), "--save-dir",
                                save.Path().string()};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Types an application for the Coder from the main menu to the closing box, taking the Handle as
// the board offers it.
void TypeApplication(DoorProcess& door, Link link, const std::string& handle) {
  ASSERT_TRUE(WaitForScreen(door, link, "3. Coder"));
  door.Type("3");
  ASSERT_TRUE(WaitForScreen(door, link, "Handle / Alias: " + handle));
  door.Type(Enter(link));
  if (link == Link::Socket) {
    // A client's negotiation in the middle of typing (window size offered and sent) is answered
    // and never becomes part of the answer.
    door.Type("Null\xFF\xFB\x1F\xFF\xFA\x1F\x00\x50\x00\x19\xFF\xF0 Pointer"s);
  } else {
    door.Type("Null Pointer");
  }
  ASSERT_TRUE(WaitForScreen(door, link, "Null Pointer"));
  door.Type(Enter(link) + "17" + kF10);
  ASSERT_TRUE(WaitForScreen(door, link, "Abbreviation For Yourself"));
  door.Type("ab" + Enter(link));
}

struct RunCase {
  const char* name;
  Link link;
  const char* fixture;
  const char* handle;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class DoorRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(DoorRun, CallerKeystrokesMakeTheFileOnTheBoard) {
  const RunCase& c = GetParam();
  TempDirectory save, cwd;
  DoorProcess door(c.link, DoorArgs(c.fixture, save), cwd.Path());
  TypeApplication(door, c.link, c.handle);
  ASSERT_TRUE(WaitForScreen(door, c.link, "Saved As AB-CODE.APP"));
  EXPECT_TRUE(CallerScreen(door.Output(), c.link).Has("The Board Has Received Your Application"));
  door.Type("x");  // leave through the exit screen
  EXPECT_EQ(door.WaitExit(30s), 0) << door.Errors();

  EXPECT_EQ(save.Files(), std::vector<std::string>{"AB-CODE.APP"});
  EXPECT_TRUE(cwd.Files().empty()) << "saved in --save-dir, not the current directory";
  const auto file = save.File("AB-CODE.APP");
  ASSERT_TRUE(file);
  EXPECT_NE(file->find("\xC0\xC4\"" + std::string(c.handle) + "\"\r\n"), std::string::npos);
  EXPECT_NE(file->find("\xDA REAL NAME: \r\n\xC0\xC4\"Null Pointer\"\r\n"), std::string::npos);
  EXPECT_NE(file->find("\xDA AGE: \r\n\xC0\xC4\"17\"\r\n"), std::string::npos);

  const std::string wire = door.Output();
  const CallerScreen screen(wire, c.link);
  EXPECT_EQ(door_test::BbsOffence(screen.bytes), "");
  EXPECT_EQ(screen.term.Scrolls(), 0) << "the 25th row never scrolls the screen";
  // Raw CP437: the art's box and shade characters as single bytes, never as UTF-8.
  EXPECT_NE(screen.bytes.find('\xC4'), std::string::npos);
  EXPECT_EQ(screen.bytes.find("\xE2\x94"), std::string::npos);
  EXPECT_EQ(screen.bytes.find("\xE2\x96"), std::string::npos);
  if (c.link == Link::Socket) {
    EXPECT_EQ(wire.rfind("\xFF\xFB\x01\xFF\xFB\x03", 0), 0u) << "WILL ECHO, WILL SGA first";
    EXPECT_NE(wire.find("\xFF\xFE\x1F"), std::string::npos) << "the offered NAWS declined";
  } else {
    EXPECT_EQ(wire.find('\xFF'), std::string::npos) << "no telnet on standard I/O";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Links, DoorRun,
    ::testing::Values(RunCase{"Door32SysOnTheInheritedSocket", Link::Socket, "telnet/DOOR32.SYS",
                              "Oren"},
                      RunCase{"Door32SysOnStandardIo", Link::Stdio, "local/DOOR32.SYS", "Vesk"},
                      RunCase{"DoorSysOnStandardIo", Link::Stdio, "doorsys/DOOR.SYS", "Ilsa"}),
    [](const auto& test) { return std::string(test.param.name); });

class DoorLinks : public ::testing::TestWithParam<Link> {};

const char* FixtureFor(Link link) {
  return link == Link::Socket ? "telnet/DOOR32.SYS" : "local/DOOR32.SYS";
}

TEST_P(DoorLinks, CarrierLossMidFormLeavesNoFile) {
  const Link link = GetParam();
  TempDirectory save;
  DoorProcess door(link, DoorArgs(FixtureFor(link), save), save.Path());
  ASSERT_TRUE(WaitForScreen(door, link, "3. Coder"));
  door.Type("3");
  ASSERT_TRUE(WaitForScreen(door, link, "Handle / Alias:"));
  door.Type(Enter(link) + "Half a na");
  ASSERT_TRUE(WaitForScreen(door, link, "Half a na"));
  door.HangUp();
  EXPECT_EQ(door.WaitExit(10s), 129) << door.Errors();
  EXPECT_TRUE(save.Files().empty()) << "no application file and no temporary file";
}

// Two callers on two nodes apply for the same position with the same abbreviation: the second
// file takes the next free name, the first is kept byte for byte, and the box says which.
TEST_P(DoorLinks, AnotherCallersFileIsKept) {
  const Link link = GetParam();
  TempDirectory save;
  save.Write("AB-CODE.APP", "node 1's application\r\n");
  DoorProcess door(link, DoorArgs(FixtureFor(link), save), save.Path());
  TypeApplication(door, link, link == Link::Socket ? "Oren" : "Vesk");
  ASSERT_TRUE(WaitForScreen(door, link, "Saved As AB-CODE.AP1"));
  EXPECT_TRUE(CallerScreen(door.Output(), link).Has("Saving Application [AB-CODE.AP1]..."));
  door.Type("x");
  EXPECT_EQ(door.WaitExit(30s), 0) << door.Errors();
  EXPECT_EQ(save.Files(), (std::vector<std::string>{"AB-CODE.AP1", "AB-CODE.APP"}));
  EXPECT_EQ(save.File("AB-CODE.APP"), "node 1's application\r\n");
  ASSERT_TRUE(save.File("AB-CODE.AP1"));
  EXPECT_EQ(save.File("AB-CODE.AP1")->rfind("QUORVELIN CODER APPLICATION FORM\r\n", 0), 0u);
}

// Every name the file could take is taken: the caller is told it was not saved, and the answers
// go to the board's log (standard error), never down the caller's line.
TEST_P(DoorLinks, AnUnsavedApplicationGoesToTheBoardsLog) {
  const Link link = GetParam();
  TempDirectory save;
  save.Write("AB-CODE.APP", "taken\r\n");
  for (int n = 1; n <= 99; ++n) {
    save.Write(n < 10 ? "AB-CODE.AP" + std::to_string(n) : "AB-CODE.A" + std::to_string(n),
               "taken\r\n");
  }
  DoorProcess door(link, DoorArgs(FixtureFor(link), save), save.Path());
  TypeApplication(door, link, link == Link::Socket ? "Oren" : "Vesk");
  ASSERT_TRUE(WaitForScreen(door, link, "could not be saved (error 5)"));
  EXPECT_EQ(door.WaitExit(30s), 5) << door.Errors();
  const std::string log = door.Errors();
  EXPECT_NE(log.find("Runtime error 5 writing AB-CODE.APP"), std::string::npos) << log;
  const size_t text = log.find("QUORVELIN CODER APPLICATION FORM\n");
  ASSERT_NE(text, std::string::npos) << log;
  EXPECT_NE(log.find("\u2514\u2500\"Null Pointer\"\n", text), std::string::npos) << log;
  EXPECT_EQ(door.Output().find("General Information:"), std::string::npos);
  EXPECT_EQ(save.Files().size(), 100u);
}

// A bracketed paste from the caller's terminal is typed as text: its Ctrl-Z and its F10 do
// nothing, its line end is one Enter; the form goes on as typed.
TEST_P(DoorLinks, APasteIsTypedAsText) {
  const Link link = GetParam();
  TempDirectory save;
  DoorProcess door(link, DoorArgs(FixtureFor(link), save), save.Path());
  const std::string handle = link == Link::Socket ? "Oren" : "Vesk";
  ASSERT_TRUE(WaitForScreen(door, link, "3. Coder"));
  door.Type("3");
  ASSERT_TRUE(WaitForScreen(door, link, "Handle / Alias: " + handle));
  door.Type(Enter(link) + "\x1b[200~Null\x1a\x1b[21~ Pointer\r\n17\x1b[201~");
  ASSERT_TRUE(WaitForScreen(door, link, "Null Pointer"));
  ASSERT_TRUE(WaitForScreen(door, link, "17"));
  EXPECT_FALSE(CallerScreen(door.Output(), link).Has("Abbreviation For Yourself"));
  door.Type(kF10);  // typed, not pasted: it finishes the form
  ASSERT_TRUE(WaitForScreen(door, link, "Abbreviation For Yourself"));
  door.Type("ab" + Enter(link));
  ASSERT_TRUE(WaitForScreen(door, link, "Saved As AB-CODE.APP"));
  door.Type("x");
  EXPECT_EQ(door.WaitExit(30s), 0) << door.Errors();
  const auto file = save.File("AB-CODE.APP");
  ASSERT_TRUE(file);
  EXPECT_NE(file->find("\xDA REAL NAME: \r\n\xC0\xC4\"Null Pointer\"\r\n"), std::string::npos);
  EXPECT_NE(file->find("\xDA AGE: \r\n\xC0\xC4\"17\"\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Links, DoorLinks, ::testing::Values(Link::Socket, Link::Stdio),
                         [](const auto& test) {
                           return test.param == Link::Socket ? "Socket" : "Stdio";
                         });

// Each limit through the real binary, once, on small limits: the caller is told, the door exits 0
// and leaves nothing in the save directory. When each limit falls due, what a key does to it and
// how the relay treats each link are tested in process, on virtual time.
struct LimitCase {
  const char* name;
  Link link;
  const char* option;
  const char* minutes;
  const char* message;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class DoorLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(DoorLimits, EndTheSessionWithAMessage) {
  const LimitCase& c = GetParam();
  TempDirectory save;
  DoorProcess door(c.link, DoorArgs(FixtureFor(c.link), save, {c.option, c.minutes}), save.Path());
  ASSERT_TRUE(WaitForScreen(door, c.link, c.message));
  EXPECT_EQ(door.WaitExit(20s), 0) << door.Errors();
  EXPECT_EQ(door_test::BbsOffence(CallerScreen(door.Output(), c.link).bytes), "");
  EXPECT_TRUE(save.Files().empty()) << "no application file and no temporary file";
}

INSTANTIATE_TEST_SUITE_P(
    Limits, DoorLimits,
    ::testing::Values(LimitCase{"TimeUpOnTheSocket", Link::Socket, "--time-limit", "0.005",
                                "Your time on the board is up: the door has closed."},
                      LimitCase{"IdleOnStandardIo", Link::Stdio, "--idle-minutes", "0.02",
                                "No key for 1 second: the door has closed."}),
    [](const auto& test) { return std::string(test.param.name); });

// The drop file is outside input: an alias full of escape sequences and control bytes reaches
// neither the caller's terminal nor the file as anything but printable CP437, cut to the field.
TEST(DoorInput, HostileAliasIsSanitised) {
  TempDirectory save;
  DoorProcess door(Link::Stdio, DoorArgs("hostile/DOOR32.SYS", save), save.Path());
  const std::string alias = "[2J]0;ownedMallory [5;31mthe great and terr";
  TypeApplication(door, Link::Stdio, alias);
  ASSERT_TRUE(WaitForScreen(door, Link::Stdio, "Saved As AB-CODE.APP"));
  door.Type("x");
  EXPECT_EQ(door.WaitExit(30s), 0) << door.Errors();
  EXPECT_EQ(door_test::BbsOffence(door.Output()), "");
  const auto file = save.File("AB-CODE.APP");
  ASSERT_TRUE(file);
  EXPECT_NE(file->find("\xDA HANDLE / ALIAS: \r\n\xC0\xC4\"" + alias + "\"\r\n"),
            std::string::npos);
}

// A drop file or an option that cannot work stops the door before anything is sent, with exit
// code 2 and a message naming the file, the line and the fault.
TEST(DoorInput, BadDropFilesAndOptionsAreRefused) {
  TempDirectory save, scratch;
  scratch.Write("DOOR32.SYS", "2\r\n7\r\n115200\r\nBBS\r\n1\r\nA\r\nB\r\n10\r\nmany\r\n1\r\n1\r\n");
  struct Case {
    const char* what;
    Link link;
    std::vector<std::string> args;
    std::string error;
  };
  const std::string missing = (scratch.Path() / "nothere" / "DOOR32.SYS").string();
  const std::string malformed = (scratch.Path() / "DOOR32.SYS").string();
  const std::string closed = Fixture("closed-socket/DOOR32.SYS").string();
  const std::string pipe = Fixture("pipe-socket/DOOR32.SYS").string();
  const Case cases[] = {
      {"missing drop file",
       Link::Stdio,
       {"--door", missing},
       "quorvelin: " + missing + ": cannot read the drop file: No such file or directory\n"},
      {"malformed minutes",
       Link::Stdio,
       {"--door", malformed},
       "quorvelin: " + malformed + ":9: minutes left \"many\" is not a whole number\n"},
      {"socket handle not open",
       Link::Stdio,
       {"--door", closed},
       "quorvelin: " + closed +
           ":2: comm handle 9 is not an open file descriptor: the board must let the door "
           "inherit the caller's socket (or run it with --stdio)\n"},
      {"socket handle a pipe",
       Link::Stdio,
       {"--door", pipe},
       "quorvelin: " + pipe +
           ":2: comm handle 0 is not a socket (comm type 2 is telnet on a "
           "socket)\n"},
      {"save directory missing",
       Link::Stdio,
       {"--door", Fixture("local/DOOR32.SYS").string(), "--save-dir", missing},
       "quorvelin: save directory " + missing + " does not exist\n"},
      {"save directory a file",
       Link::Stdio,
       {"--door", Fixture("local/DOOR32.SYS").string(), "--save-dir", malformed},
       "quorvelin: save directory " + malformed + " is not a directory\n"},
  };
  for (const Case& c : cases) {
    DoorProcess door(c.link, c.args, save.Path());
    EXPECT_EQ(door.WaitExit(10s), 2) << c.what;
    EXPECT_EQ(door.Errors(), c.error) << c.what;
    EXPECT_EQ(door.Output(), "") << c.what << ": nothing reaches the caller";
  }
  EXPECT_TRUE(save.Files().empty());
}

// Boards that give a door a pseudo-terminal may give it any size, or none; the door never asks
// and never complains: it draws 80x25 even on a 24-row pty, and leaves the pty's settings as it
// found them.
TEST(DoorInput, OnAPseudoTerminalOfAnySize) {
  TempDirectory save;
  tools::ptyharness::PtyOptions options;
  options.rows = 24;
  options.directory = save.Path().string();
  tools::ptyharness::PtySession pty({QUORVELIN, "--door", Fixture("doorsys/DOOR.SYS").string()},
                                    options);
  ASSERT_TRUE(pty.WaitFor(
      [](std::string_view out) { return CallerScreen(out, Link::Stdio).Has("3. Coder"); }, 20s));
  pty.Type("\x1b");  // Esc in the main menu: the exit screen, then back to the board
  EXPECT_EQ(pty.WaitExit(20s), 0);
  EXPECT_EQ(pty.Output().find("Please make this terminal"), std::string::npos);
  EXPECT_EQ(door_test::BbsOffence(pty.Output()), "");
  EXPECT_TRUE(tools::ptyharness::SameSettings(pty.InitialSettings(), pty.Settings()));
}

}  // namespace
