// The quorvelin executable in a pseudo-terminal, a whole application typed as a user would: the
// application file lands in the current directory byte for byte as the headless runs write it, the
// exit picture is left on the normal screen, and the terminal's settings are as before. A signal in
// the middle of a form leaves no file at all and the terminal restored.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/host/terminal/app_in_pty.h"
#include "tests/host/terminal/vterm_screen.h"
#include "tools/ptyharness/pty_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kEnter = "\r";
constexpr const char* kF10 = "\x1b[21~";

using terminal_test::AppRun;
using terminal_test::AppSetup;
using test_support::ReadFile;

// What the screen shows after `keys` in a headless run, row by row as a terminal shows it in
// colour: each glyph whose ink differs from its paper, blanks for the rest, trailing blanks
// dropped.
std::vector<std::string> HeadlessVisibleText(const std::string& keys) {
  const std::string command =
      std::string("'") + QUORVELIN + "' --no-sound --headless --keys '" + keys + "<Dump attr>'";
  FILE* p = popen(command.c_str(), "r");
  std::vector<std::string> lines;
  if (!p) return {};
  char buffer[1024];
  bool started = false;
  while (fgets(buffer, sizeof buffer, p)) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (line.rfind("--- screen", 0) == 0) {
      started = true;
    } else if (started) {
      lines.push_back(line);
    }
  }
  pclose(p);
  if (lines.size() < 50) return {};
  std::vector<std::string> rows;
  for (size_t y = 0; y < 25; ++y) {
    // The text line's characters as UTF-8 sequences, one per cell.
    std::vector<std::string> cells;
    const std::string& text = lines[y];
    for (size_t i = 0; i < text.size();) {
      size_t n = 1;
      while (i + n < text.size() && (static_cast<uint8_t>(text[i + n]) & 0xC0) == 0x80) ++n;
      cells.push_back(text.substr(i, n));
      i += n;
    }
    cells.resize(80, " ");
    std::string row;
    for (size_t x = 0; x < 80; ++x) {
      const int attribute = std::stoi(lines[25 + y].substr(x * 2, 2), nullptr, 16);
      const bool shows = (attribute & 15) != ((attribute >> 4) & 7);
      row += shows ? cells[x] : " ";
    }
    while (!row.empty() && row.back() == ' ') row.pop_back();
    rows.push_back(row);
  }
  return rows;
}

TEST(TerminalApp, AWholeApplicationTypedInAPty) {
  AppRun run(40);
  ASSERT_TRUE(run.WaitForScreen("Reviewer", 40));
  run.pty->Type("3");
  // The form has slid in and its first field has the cursor (the 25 rows centred in 40).
  ASSERT_TRUE(run.WaitForField("CODER SIGN-UP", 7 + 1, 40)) << run.Dump(40);
  const std::string longAnswer =
      "Runs the Nodeworks BBS, 3 nodes, area (555), affils Quorvelin and Nullspace!";
  run.pty->Type(std::string("Null Pointer") + kEnter + "Ilo Tann" + kEnter + "-5" + kEnter +
                kEnter + kEnter + kEnter + "2400 baud" + kEnter + "Amiga 500" + kEnter + "None" +
                kEnter + "Lumetra" + kEnter + "Pascal, asm" + kEnter + "6" + kEnter +
                "Trainers, a tracker" + kEnter + "Intros" + kEnter + longAnswer + kF10);
  ASSERT_TRUE(run.WaitForScreen("Letter Abbreviation", 40)) << run.Dump(40);
  run.pty->Type(std::string("Abc") + kEnter);
  // Keys typed while the file is saved are cleared away before the closing box asks.
  ASSERT_TRUE(run.WaitForScreen("Any Other Key To Exit To DOS", 40)) << run.Dump(40);
  run.pty->Type("x");
  ASSERT_EQ(run.pty->WaitExit(30s), 0) << run.Dump(40);

  EXPECT_EQ(run.dir.Files(), std::vector<std::string>{"ABC-CODE.APP"});
  const auto golden = ReadFile(fs::path(GOLDEN_DIR) / "ABC-CODE.APP");
  ASSERT_TRUE(golden) << "no golden file in " << GOLDEN_DIR;
  EXPECT_EQ(run.dir.File("ABC-CODE.APP"), golden);
  EXPECT_TRUE(tools::ptyharness::SameSettings(run.pty->Settings(), run.pty->InitialSettings()));

  // The normal screen afterwards: the console's line, then the exit picture with its credits,
  // the cursor below the picture's rows for the shell prompt.
  terminal_test::VtermScreen vt(80, 40);
  vt.Feed(run.pty->Output());
  EXPECT_FALSE(vt.AltScreen());
  EXPECT_TRUE(vt.CursorVisible());
  int credits = -1;
  for (int y = 0; y < 40; ++y) {
    if (vt.RowText(y).find("Code: Vesk Marrow") != std::string::npos) credits = y;
  }
  ASSERT_GE(credits, 0);
  // Credits on picture row 17, cursor on picture row 20: three rows further down.
  EXPECT_EQ(vt.CursorRow(), credits + 3);
  EXPECT_EQ(vt.CursorColumn(), 0);
}

TEST(TerminalApp, AWholeApplicationInAn80x24Terminal) {
  // 24 rows: the screens' top row is left out, the menu line, the fields and the key hints on
  // the bottom row stay in view.
  AppRun run(24);
  ASSERT_TRUE(run.WaitForScreen("1. Reviewer", 24));
  ASSERT_TRUE(run.WaitForScreen("Which Position", 24));
  run.pty->Type("2");
  // The first field (picture row 2) is terminal row 0.
  ASSERT_TRUE(run.WaitForField("F10 When Done", 0, 24)) << run.Dump(24);
  {
    terminal_test::VtermScreen vt(80, 24);
    vt.Feed(run.pty->Output());
    EXPECT_NE(vt.RowText(0).find("Handle / Alias:"), std::string::npos);
    EXPECT_NE(vt.RowText(23).find("ESC To Cancel / F10 When Done"), std::string::npos);
  }
  run.pty->Type(std::string("Sable") + kEnter);
  ASSERT_TRUE(run.WaitForField("Sable", 1, 24)) << run.Dump(24);
  run.pty->Type(kF10);
  ASSERT_TRUE(run.WaitForScreen("Letter Abbreviation", 24)) << run.Dump(24);
  run.pty->Type(std::string("ab") + kEnter);
  ASSERT_TRUE(run.WaitForScreen("We will contact you", 24)) << run.Dump(24);
  ASSERT_EQ(run.TypeUntilExit("x"), 0) << run.Dump(24);
  ASSERT_EQ(run.dir.Files(), std::vector<std::string>{"AB-COUR.APP"});
  const std::string file = ReadFile(run.dir / "AB-COUR.APP").value_or("");
  EXPECT_NE(file.find("\"Sable\""), std::string::npos);
  EXPECT_TRUE(tools::ptyharness::SameSettings(run.pty->Settings(), run.pty->InitialSettings()));
}

TEST(TerminalApp, CtrlZSuspendsAndFgCarriesOn) {
  AppSetup setup;
  setup.jobControl = true;
  AppRun run(setup);
  ASSERT_TRUE(run.WaitForScreen("1. Reviewer"));
  run.pty->Type("1");
  ASSERT_TRUE(run.WaitForField("F10 When Done", 1)) << run.Dump();
  run.pty->Type("Vex");
  ASSERT_TRUE(run.WaitForScreen("Handle / Alias: Vex"));
  const size_t mark = run.pty->Output().size();
  run.pty->Type("\x1a");
  // The shell has the terminal back: normal screen, cursor shown, settings as the shell had them.
  ASSERT_TRUE(run.pty->WaitForText("[job stopped]", 10s, mark)) << run.pty->Output().substr(mark);
  EXPECT_TRUE(tools::ptyharness::SameSettings(run.pty->Settings(), run.pty->InitialSettings()));
  {
    terminal_test::VtermScreen vt(80, 25);
    vt.Feed(run.pty->Output());
    EXPECT_FALSE(vt.AltScreen());
    EXPECT_TRUE(vt.CursorVisible());
  }
  const size_t stopped = run.pty->Output().size();
  run.pty->Type("\r");  // fg
  // The whole screen is drawn again and the field takes the next letters.
  ASSERT_TRUE(run.pty->WaitFor(
      [&](std::string_view output) {
        terminal_test::VtermScreen vt(80, 25);
        vt.Feed(output.substr(stopped));
        return vt.RowText(0).find("REVIEWER SIGN-UP") != std::string::npos &&
               vt.RowText(1).find("Handle / Alias: Vex") != std::string::npos &&
               vt.RowText(24).find("F10 When Done") != std::string::npos;
      },
      10s))
      << run.Dump();
  run.pty->Type("a");
  ASSERT_TRUE(run.WaitForScreen("Handle / Alias: Vexa"));
  run.pty->Type("\x1b");
  ASSERT_TRUE(run.WaitForScreen("1. Reviewer"));
  run.pty->Type("\x1b");
  ASSERT_TRUE(run.pty->WaitForText("[job ended 0]", 20s, stopped));
  EXPECT_EQ(run.pty->WaitExit(10s), 0);
  EXPECT_TRUE(tools::ptyharness::SameSettings(run.pty->Settings(), run.pty->InitialSettings()));
}

TEST(TerminalApp, NoColorKeepsEveryGlyphAndTheHighlight) {
  // The menu as the headless run shows it: in a NO_COLOR terminal every glyph must be there,
  // the divider lines whole.
  const std::vector<std::string> menu = HeadlessVisibleText("<Pause 3000>");
  ASSERT_EQ(menu.size(), 25u);
  AppSetup setup;
  setup.environment.push_back({"NO_COLOR", "1"});
  AppRun run(setup);
  const bool same = run.pty->WaitFor(
      [&](std::string_view output) {
        terminal_test::VtermScreen vt(80, 25);
        vt.Feed(output);
        for (int y = 0; y < 25; ++y) {
          if (vt.RowText(y) != menu[static_cast<size_t>(y)]) return false;
        }
        // Once the palette has faded in, the selected position shows in reverse video.
        return vt.At(4, 22).reverse;
      },
      10s);
  ASSERT_TRUE(same) << run.Dump();
  terminal_test::VtermScreen vt(80, 25);
  vt.Feed(run.pty->Output());
  const int menuRow = 22;
  ASSERT_NE(vt.RowText(menuRow).find("1. Reviewer"), std::string::npos);
  // The selected position stands out (reverse video); the others and the frame do not.
  EXPECT_TRUE(vt.At(4, menuRow).reverse);
  EXPECT_FALSE(vt.At(20, menuRow).reverse);
  EXPECT_FALSE(vt.At(10, menuRow - 1).reverse);
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 80; ++x) {
      EXPECT_EQ(vt.At(x, y).fg, terminal_test::TermColour{}) << x << "," << y;
      EXPECT_EQ(vt.At(x, y).bg, terminal_test::TermColour{}) << x << "," << y;
    }
  }
  run.pty->Type("\x1b");
  EXPECT_EQ(run.pty->WaitExit(20s), 0);
}

// The start-up fade on the console's lines, before the first screen: at 24-bit colour the line
// darkens step by step to black; at 16 colours it steps through the nearest colours to black;
// without colour it is left as it is.
struct FadeCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> environment;
  terminal_test::TermColour::Kind kind;
  size_t minSteps;
};

void PrintTo(const FadeCase& c, std::ostream* os) { *os << c.name; }

class StartUpFade : public ::testing::TestWithParam<FadeCase> {};

TEST_P(StartUpFade, TheConsoleLinesFadeBeforeTheFirstScreen) {
  AppRun run(AppSetup{.environment = GetParam().environment});
  constexpr std::string_view kScreenOn = "\x1b[?1049h";
  ASSERT_TRUE(run.pty->WaitFor(
      [&](std::string_view output) { return output.find(kScreenOn) != std::string_view::npos; },
      10s));
  const std::string& output = run.pty->Output();
  const std::string console = output.substr(0, output.find(kScreenOn));
  constexpr std::string_view kLine = "No Sound Blaster Found!";
  ASSERT_NE(console.find(kLine), std::string::npos) << console;

  // The ink of the line's first letter as printed, and after each redraw (each ends with the pen
  // reset).
  terminal_test::VtermScreen vt(80, 25);
  std::vector<terminal_test::TermColour> inks;
  // The lines as printed first come before the first redraw, which begins with a move up.
  for (size_t from = 0; from < console.size();) {
    size_t end = from == 0 ? console.find("\r\x1b[") : console.find("\x1b[0m", from);
    end = end == std::string::npos ? console.size() : from == 0 ? end : end + 4;
    vt.Feed(std::string_view(console).substr(from, end - from));
    from = end;
    for (int y = 0; y < vt.Rows(); ++y) {
      const size_t x = vt.RowText(y).find(kLine);
      if (x == std::string::npos) continue;
      const terminal_test::TermColour ink = vt.At(static_cast<int>(x), y).fg;
      if (inks.empty() || !(inks.back() == ink)) inks.push_back(ink);
    }
  }
  ASSERT_FALSE(inks.empty());
  EXPECT_EQ(inks.front(), terminal_test::TermColour{}) << "first printed in the terminal's colours";
  std::string seen;
  for (const auto& ink : inks) seen += ink.ToString() + " ";
  EXPECT_GE(inks.size() - 1, GetParam().minSteps) << seen;
  if (GetParam().minSteps == 0) {
    EXPECT_EQ(inks.size(), 1u) << seen;
    return;
  }
  for (size_t i = 1; i < inks.size(); ++i) {
    EXPECT_EQ(inks[i].kind, GetParam().kind) << seen;
    if (inks[i].kind == terminal_test::TermColour::Kind::Rgb && i > 1) {
      EXPECT_LT(inks[i].r, inks[i - 1].r) << "darker at every step: " << seen;
    }
  }
  // Down to black, or to the last step before it: the screen's mode set may come within the
  // display frame of the fade's last step, which then is never shown (as on a VGA).
  if (GetParam().kind == terminal_test::TermColour::Kind::Rgb) {
    const terminal_test::TermColour& last = inks.back();
    EXPECT_LE(std::max({last.r, last.g, last.b}), 8) << seen;
  } else {
    EXPECT_EQ(inks.back(), terminal_test::TermColour::Indexed(0)) << seen;
  }
}

INSTANTIATE_TEST_SUITE_P(
    ColourModes, StartUpFade,
    ::testing::Values(
        // 64 steps of 5 ms at no more than one redraw per display frame: about 22, fewer where a
        // loaded machine (or a sanitizer build) lets frames go by; several steps all the same.
        FadeCase{"TrueColour",
                 {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}},
                 terminal_test::TermColour::Kind::Rgb,
                 4},
        FadeCase{"Ansi16", {{"TERM", "xterm"}}, terminal_test::TermColour::Kind::Index, 2},
        FadeCase{"NoColor",
                 {{"TERM", "xterm-256color"}, {"NO_COLOR", "1"}},
                 terminal_test::TermColour::Kind::Default,
                 0}),
    [](const ::testing::TestParamInfo<FadeCase>& test) { return std::string(test.param.name); });

TEST(TerminalApp, TerminalsWithoutCursorAddressingGetOneLineAndExit2) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> environment;
  } cases[] = {
      {"TERM=dumb", {{"TERM", "dumb"}}},
      {"TERM unset", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppSetup setup;
    setup.environment = c.environment;
    AppRun run(setup);
    EXPECT_EQ(run.pty->WaitExit(10s), 2);
    const std::string& out = run.pty->Output();
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
    EXPECT_NE(out.find("--window"), std::string::npos) << out;
    // One line (the pty turns its line end into CR LF).
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
    EXPECT_TRUE(run.dir.Files().empty());
  }
}

TEST(TerminalApp, BelowTheSmallestSizeKeysAreIgnoredUntilItIsLargeEnough) {
  AppSetup setup;
  setup.columns = 70;
  setup.rows = 20;
  AppRun run(setup);
  ASSERT_TRUE(run.pty->WaitForText("at least 80 x 24", 10s));
  // Unseen, "3" would pick the Coder form.
  run.pty->Type("3");
  ASSERT_TRUE(run.pty->WaitForText("ignored", 1s));
  const size_t resized = run.pty->Output().size();
  run.pty->Resize(80, 24);
  run.columns = 80;
  ASSERT_TRUE(run.pty->WaitForText("Reviewer", 10s, resized));
  ASSERT_TRUE(run.WaitForScreen("1. Reviewer", 24)) << run.Dump(24);
  run.pty->Type("1");
  ASSERT_TRUE(run.WaitForField("BBSing & Writing Information", 0, 24)) << run.Dump(24);
  run.pty->Type("\x1b");
  ASSERT_TRUE(run.WaitForScreen("1. Reviewer", 24));
  run.pty->Type("\x1b");
  EXPECT_EQ(run.pty->WaitExit(20s), 0);
}

TEST(TerminalApp, SignalsInTheMiddleOfAFormLeaveNoFileAndTheTerminalRestored) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    AppRun run;
    ASSERT_TRUE(run.WaitForScreen("Reviewer"));
    run.pty->Type("1");
    ASSERT_TRUE(run.WaitForField("F10 When Done", 1)) << run.Dump();
    run.pty->Type(std::string("Vex Nightjar") + kEnter + "Mara");
    ASSERT_TRUE(run.WaitForScreen("Real Name: Mara")) << run.Dump();
    run.pty->Signal(signal);
    EXPECT_EQ(run.pty->WaitExit(10s), 128 + signal);
    EXPECT_TRUE(run.dir.Files().empty());
    EXPECT_TRUE(tools::ptyharness::SameSettings(run.pty->Settings(), run.pty->InitialSettings()));
    const std::string& out = run.pty->Output();
    EXPECT_GT(out.rfind("\x1b[?1049l"), out.rfind("\x1b[?1049h"));
  }
}

}  // namespace
