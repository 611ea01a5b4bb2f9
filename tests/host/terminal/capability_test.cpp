// Which terminals can show the screen: compiled terminfo entries written as fixtures (both the
// legacy and the 32-bit-number format, with and without cursor addressing), names without an
// entry, and the message a user gets.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/terminal/terminal_capability.h"
#include "tests/support/temp_directory.h"

namespace {

namespace fs = std::filesystem;
using host::terminal::TerminfoHasCursorAddressing;
using host::terminal::UnusableTerminal;

void Short(std::string& out, int v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// A compiled entry: `names` (odd length, to exercise the pad byte), three booleans, two numbers,
// and `strings` string capabilities of which only cup (index 10) may be present.
std::string Entry(bool extended, bool cup, int strings = 20) {
  const std::string names = "fixture|a test terminal";
  std::string table = cup ? std::string("\x1b[%i%p1%d;%p2%dH") + '\0' : "";
  std::string out;
  Short(out, extended ? 01036 : 0432);
  Short(out, static_cast<int>(names.size() + 1));
  Short(out, 3);
  Short(out, 2);
  Short(out, strings);
  Short(out, static_cast<int>(table.size()));
  out += names;
  out.push_back('\0');
  out += std::string("\1\0\1", 3);
  if (out.size() % 2) out.push_back('\0');
  for (int i = 0; i < 2; ++i) {
    Short(out, 80);
    if (extended) Short(out, 0);
  }
  for (int i = 0; i < strings; ++i) Short(out, i == 10 && cup ? 0 : -1);
  return out + table;
}

// A terminfo tree of fixture entries, searched after a directory that does not exist.
struct Terminfo {
  test_support::TempDirectory dir{"terminfo"};
  void Add(const std::string& subdir, const std::string& name, const std::string& data) const {
    fs::create_directories(dir / subdir);
    test_support::WriteFile(dir / subdir / name, data);
  }
  std::vector<std::string> Dirs() const {
    return {(dir / "missing").string(), dir.Path().string()};
  }
};

TEST(TerminalCapability, CursorAddressingFromTheTerminfoEntry) {
  Terminfo t;
  t.Add("l", "legacy-cup", Entry(false, true));
  t.Add("l", "legacy-nocup", Entry(false, false));
  t.Add("e", "extended-cup", Entry(true, true));
  t.Add("e", "extended-nocup", Entry(true, false));
  t.Add("s", "short-table", Entry(false, false, 5));  // fewer strings than cup's index
  t.Add("68", "hexdir-cup", Entry(false, true));      // the first letter's code as directory
  t.Add("g", "garbage", "not a terminfo entry at all");
  const struct {
    const char* term;
    std::optional<bool> cup;
  } cases[] = {
      {"legacy-cup", true},
      {"legacy-nocup", false},
      {"extended-cup", true},
      {"extended-nocup", false},
      {"short-table", false},
      {"hexdir-cup", true},
      {"garbage", std::nullopt},
      {"no-such-terminal", std::nullopt},
      {"../l/legacy-cup", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TerminfoHasCursorAddressing(c.term, t.Dirs()), c.cup) << c.term;
  }
}

// Something other than a file in an entry's place (a directory, a FIFO that nothing writes to)
// is passed over for the next place the entry may be, without waiting.
TEST(TerminalCapability, AnEntryThatIsNotAFileIsPassedOver) {
  Terminfo first, second;
  fs::create_directories(first.dir / "d" / "dir-term");
  fs::create_directories(first.dir / "f");
  ASSERT_EQ(mkfifo((first.dir / "f" / "fifo-term").c_str(), 0600), 0);
  second.Add("d", "dir-term", Entry(false, false));
  second.Add("66", "fifo-term", Entry(false, false));  // the hexadecimal directory of 'f'
  alarm(20);  // a read that waited for the FIFO's writer would end the test here
  for (const char* term : {"dir-term", "fifo-term"}) {
    EXPECT_EQ(
        TerminfoHasCursorAddressing(term, {first.dir.Path().string(), second.dir.Path().string()}),
        false)
        << term;
  }
  alarm(0);
}

TEST(TerminalCapability, WhichTerminalsAreRefused) {
  Terminfo t;
  t.Add("x", "xterm-256color", Entry(true, true));
  t.Add("p", "printer", Entry(false, false));
  const struct {
    const char* term;
    bool refused;
  } cases[] = {
      {"", true},      // TERM unset
      {"dumb", true},  // no entry here, but known to have no cursor addressing
      {"unknown", true},
      {"printer", true},  // an entry without cursor addressing
      {"xterm-256color", false},
      {"my-new-terminal", false},  // no entry: taken for a modern terminal
  };
  for (const auto& c : cases) {
    const auto why = UnusableTerminal(c.term, t.Dirs());
    EXPECT_EQ(why.has_value(), c.refused) << c.term;
    if (!why) continue;
    // One line that names the way out.
    EXPECT_NE(why->find("--window"), std::string::npos) << *why;
    EXPECT_EQ(why->find('\n'), std::string::npos) << *why;
    if (*c.term) {
      EXPECT_NE(why->find(std::string("TERM=") + c.term), std::string::npos) << *why;
    }
  }
}

}  // namespace
