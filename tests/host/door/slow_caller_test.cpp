// The quorvelin executable as a door for callers on slow and stalled links: a caller who reads at
// a line's speed gets the latest picture soon after a motion, not every frame of it; a caller who
// stops reading cannot hold the door, which ends as for a lost carrier once they have taken
// nothing for the stall limit; SIGHUP ends the session promptly in every state. Every wait is for
// what the caller's screen shows, for what the door has sent, or for its exit.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "app/door_mode.h"
#include "host/door/door.h"
#include "host/terminal/glyphs.h"
#include "host/terminal/renderer.h"
#include "host/terminal/terminal_session.h"
#include "tests/app/harness.h"
#include "tests/host/door/door_process.h"
#include "tests/support/temp_directory.h"

namespace {

using door_test::BbsTerminal;
using door_test::DoorProcess;
using door_test::Fixture;
using door_test::Link;
using door_test::Reader;
using test_support::TempDirectory;
using namespace std::chrono_literals;

// What an ANSI-BBS terminal shows of `wire`.
BbsTerminal Screen(std::string_view wire, Link link) {
  BbsTerminal term(BbsTerminal::Wrap::Immediate);
  term.Feed(link == Link::Socket ? door_test::StripTelnet(wire) : std::string(wire));
  return term;
}

// The picture the program shows at rest after `script`, run on the headless host in door mode
// for the caller `alias`, as a full paint of it shows on an ANSI-BBS terminal: what the caller
// should see once they have taken everything.
BbsTerminal PictureAtRest(const std::string& script, const std::string& alias) {
  app_test::Harness h;
  h.settings.Door = app::DoorSettings{alias, 1};
  pc::Picture picture;
  h.inspect = [&](pc::Machine& machine, app::Program&) { picture = machine.Snapshot(); };
  h.Run(app_test::Script(script));
  host::terminal::Renderer renderer(
      host::terminal::ChooseRendererOptions(host::door::AnsiBbsTerminal()));
  std::string paint;
  renderer.Render(picture, paint);
  return Screen(paint, Link::Stdio);
}

bool SameCell(const BbsTerminal::Cell& a, const BbsTerminal::Cell& b) {
  const bool blank = host::terminal::IsBlankGlyph(a.character);
  if (blank != host::terminal::IsBlankGlyph(b.character) || a.paper != b.paper) return false;
  return blank || (a.character == b.character && a.ink == b.ink);
}

// Where the two screens differ first ("" when they do not; the bottom-right cell, never written,
// aside).
std::string Difference(const BbsTerminal& shown, const BbsTerminal& picture) {
  for (int y = 0; y < BbsTerminal::kRows; ++y) {
    for (int x = 0; x < BbsTerminal::kColumns; ++x) {
      if (x == BbsTerminal::kColumns - 1 && y == BbsTerminal::kRows - 1) continue;
      if (!SameCell(shown.At(x, y), picture.At(x, y))) {
        return "column " + std::to_string(x + 1) + ", row " + std::to_string(y + 1) + ": shows " +
               std::to_string(shown.At(x, y).character) + ", not " +
               std::to_string(picture.At(x, y).character) + "\n" + shown.RowText(y) + "\n" +
               picture.RowText(y);
      }
    }
  }
  return "";
}

bool Shows(std::string_view wire, Link link, const BbsTerminal& picture) {
  return Difference(Screen(wire, link), picture).empty();
}

std::string Rows(std::string_view wire, Link link, const BbsTerminal& picture) {
  return Difference(Screen(wire, link), picture);
}

std::vector<std::string> Args(const std::string& fixture, const TempDirectory& save) {
  return {"--door", Fixture(fixture).string(), "--save-dir", save.Path().string()};
}

struct SlowCase {
  const char* name;
  Link link;
  const char* fixture;
  const char* alias;
  uint64_t readsPerSecond;  // the caller's own speed; the drop file may name a slower line
};

void PrintTo(const SlowCase& c, std::ostream* os) { *os << c.name; }

class SlowCaller : public ::testing::TestWithParam<SlowCase> {};

// At 3,840 bytes a second a full paint of the form alone takes about 1.2 s; every frame of its
// opening motion would take about 16 s.
TEST_P(SlowCaller, SeesTheFormsFinishedPictureSoonAfterTheKey) {
  const SlowCase& c = GetParam();
  const BbsTerminal menu = PictureAtRest("", c.alias);
  const BbsTerminal form = PictureAtRest("3", c.alias);
  TempDirectory save, cwd;
  DoorProcess door(c.link, Args(c.fixture, save), cwd.Path(), Reader{true, c.readsPerSecond});
  ASSERT_TRUE(door.WaitFor([&](std::string_view out) { return Shows(out, c.link, menu); }, 30s))
      << Rows(door.Output(), c.link, menu);
  const size_t menuBytes = door.Output().size();
  const auto key = DoorProcess::Clock::now();
  door.Type("3");
  ASSERT_TRUE(door.WaitFor([&](std::string_view out) { return Shows(out, c.link, form); }, 30s))
      << Rows(door.Output(), c.link, form);
  const auto took = DoorProcess::Clock::now() - key;
  EXPECT_LT(took, 3s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                      << " ms, " << door.Output().size() - menuBytes << " bytes";
  door.Type("\x1b");  // back to the menu
  ASSERT_TRUE(door.WaitFor([&](std::string_view out) { return Shows(out, c.link, menu); }, 30s));
  door.Type("\x1b");  // the exit screen, then back to the board
  EXPECT_EQ(door.WaitExit(30s), 0) << door.Errors();
}

INSTANTIATE_TEST_SUITE_P(
    Links, SlowCaller,
    ::testing::Values(
        // The send queue alone shows how slowly the caller reads (the drop file says 115,200).
        SlowCase{"SocketReadAt3840BytesASecond", Link::Socket, "telnet/DOOR32.SYS", "Oren", 3840},
        // The drop file's 38,400 bps line, the caller's program reading as fast as it comes.
        SlowCase{"StdioLineOf38400Bps", Link::Stdio, "local/DOOR32.SYS", "Vesk", 0}),
    [](const auto& test) { return std::string(test.param.name); });

// The program's last picture (the exit screen with its credits risen) reaches a slow caller
// before the door ends, though the line had no room for it when the program finished.
TEST(SlowCallerAtTheEnd, SeesTheExitScreensLastPicture) {
  const BbsTerminal menu = PictureAtRest("", "Oren");
  const BbsTerminal last = PictureAtRest("<Esc>", "Oren");
  TempDirectory save, cwd;
  DoorProcess door(Link::Socket, Args("telnet/DOOR32.SYS", save), cwd.Path(), Reader{true, 960});
  ASSERT_TRUE(
      door.WaitFor([&](std::string_view out) { return Shows(out, Link::Socket, menu); }, 60s));
  door.Type("\x1b");
  EXPECT_EQ(door.WaitExit(60s), 0) << door.Errors();
  EXPECT_EQ(Rows(door.Output(), Link::Socket, last), "");
}

// A caller whose connection stalls in the middle of a form: the door never blocks on them, ends
// once they have taken nothing for 30 s, as a lost carrier, and leaves no file behind.
TEST(StalledCaller, IsDroppedAsALostCarrier) {
  TempDirectory save, cwd;
  DoorProcess door(Link::Socket, Args("telnet/DOOR32.SYS", save), cwd.Path(), Reader{false, 0});
  door.Type("3Null Pointer\r");
  const auto started = DoorProcess::Clock::now();
  const std::optional<int> exit = door.WaitExit(60s);
  EXPECT_EQ(exit, 129) << door.Errors();
  EXPECT_GE(DoorProcess::Clock::now() - started, 25s) << "not before the stall limit";
  EXPECT_TRUE(save.Files().empty()) << "no file, no temporary file";
}

// SIGHUP while the caller reads nothing, while a slow caller's motion is in progress, and on an
// idle menu.
TEST(HangUpSignal, EndsTheSessionWithinASecond) {
  struct Case {
    const char* what;
    Reader reader;
    const char* typed;
  };
  const Case cases[] = {
      {"caller stalled in a form", {false, 0}, "3Null"},
      {"slow caller, form opening", {true, 960}, "3"},
      {"idle main menu", {true, 0}, ""},
  };
  for (const Case& c : cases) {
    TempDirectory save, cwd;
    const BbsTerminal menu = PictureAtRest("", "Oren");
    DoorProcess door(Link::Socket, Args("telnet/DOOR32.SYS", save), cwd.Path(), c.reader);
    if (c.reader.reads) {
      ASSERT_TRUE(
          door.WaitFor([&](std::string_view out) { return Shows(out, Link::Socket, menu); }, 60s))
          << c.what;
    }
    door.Type(c.typed);
    if (!c.reader.reads) {
      // The first frames lie unread: the door's output is held up from here on.
      ASSERT_TRUE(door.WaitUnread(30, 20s)) << c.what;
    }
    door.Signal(SIGHUP);
    EXPECT_EQ(door.WaitExit(1s), 129) << c.what;
    EXPECT_TRUE(save.Files().empty()) << c.what;
  }
}

}  // namespace
