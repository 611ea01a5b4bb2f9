// The door with --charset utf8 on a caller's pseudo-terminal, read back through libvterm: UTF-8
// glyphs in the colours asked for, no cursor shapes, the pseudo-terminal's size, and a resize
// followed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/terminal/vterm_screen.h"
#include "tests/support/temp_directory.h"
#include "tools/ptyharness/pty_session.h"

namespace {

using namespace std::chrono_literals;

bool Shows(const std::string& output, int rows, std::string_view text) {
  terminal_test::VtermScreen vt(80, rows);
  vt.Feed(output);
  for (int y = 0; y < rows; ++y) {
    if (vt.RowText(y).find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(Utf8Door, DrawsInThePseudoTerminalsSizeAndFollowsAResize) {
  test_support::TempDirectory save;
  tools::ptyharness::PtyOptions options;
  options.rows = 25;
  options.directory = save.Path().string();
  options.setEnvironment = {{"TERM", "xterm-256color"}};
  tools::ptyharness::PtySession pty({QUORVELIN, "--door", DOOR_FIXTURES "/local/DOOR32.SYS",
                                     "--charset", "utf8", "--colours", "16"},
                                    options);
  ASSERT_TRUE(pty.WaitFor(
      [](std::string_view out) { return Shows(std::string(out), 25, "3. Coder"); }, 20s));
  const std::string first = pty.Output();
  EXPECT_NE(first.find("\xE2\x94\x80"), std::string::npos) << "box drawing as UTF-8";
  for (char shape = '0'; shape <= '6'; ++shape) {
    EXPECT_EQ(first.find(std::string("\x1b[") + shape + " q"), std::string::npos)
        << "no cursor shape";
  }
  EXPECT_EQ(first.find("\x1b[38;5;"), std::string::npos) << "16 colours as asked";
  // 80x24: the screen's top row is left out; the menu line stays.
  pty.Resize(80, 24);
  const size_t from = pty.Output().size();
  // Redrawn a row higher: the logo's top (picture row 4) on terminal row 3, the menu's question
  // (picture row 21) on row 20.
  const auto redrawn = [&](std::string_view out) {
    if (out.size() <= from) return false;
    terminal_test::VtermScreen vt(80, 24);
    vt.Feed(out);
    return vt.RowText(2).find("\xE2\x96\x84\xE2\x96\x88") != std::string::npos &&
           vt.RowText(19).find("Which Position") != std::string::npos;
  };
  if (!pty.WaitFor(redrawn, 20s)) {
    terminal_test::VtermScreen vt(80, 24);
    vt.Feed(pty.Output());
    std::string rows;
    for (int y = 0; y < 24; ++y) rows += vt.RowText(y) + "\n";
    ADD_FAILURE() << "not redrawn in 24 rows:\n" << rows;
  }
  pty.Type("\x1b");  // the exit screen, then back to the board
  EXPECT_EQ(pty.WaitExit(30s), 0);
  EXPECT_TRUE(tools::ptyharness::SameSettings(pty.InitialSettings(), pty.Settings()));
}

}  // namespace
