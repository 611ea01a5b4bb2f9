// The quorvelin executable in a pseudo-terminal, a whole application typed as a user would: the
// application file lands in the current directory byte for byte as the headless runs write it, the
// exit picture is left on the normal screen, and the terminal's settings are as before. A signal in
// the middle of a form leaves no file at all and the terminal restored.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/terminal/vterm_screen.h"
#include "tools/ptyharness/pty_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tools::ptyharness::PtyOptions;
using tools::ptyharness::PtySession;

constexpr const char* kEnter = "\r";
constexpr const char* kF10 = "\x1b[21~";

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fresh, empty current directory for one run.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "quorvelin-pty-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path); }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path)) names.push_back(e.path().filename());
    return names;
  }
};

struct AppRun {
  TempDir dir;
  std::unique_ptr<PtySession> pty;
  explicit AppRun(int rows = 25) {
    PtyOptions options;
    options.rows = rows;
    options.directory = dir.path.string();
    options.setEnvironment = {{"TERM", "xterm-256color"}};
    options.unsetEnvironment = {"COLORTERM", "NO_COLOR", "QUORVELIN_CONFIG", "XDG_CONFIG_HOME"};
    // No sound: the run must not depend on an audio device being there.
    pty = std::make_unique<PtySession>(std::vector<std::string>{QUORVELIN, "--no-sound"}, options);
  }
  // The alternate screen as a terminal of this size shows it now.
  bool ScreenHas(std::string_view text, int rows = 25) const {
    terminal_test::VtermScreen vt(80, rows);
    vt.Feed(pty->Output());
    for (int y = 0; y < rows; ++y) {
      if (vt.RowText(y).find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::string Dump(int rows = 25) const {
    terminal_test::VtermScreen vt(80, rows);
    vt.Feed(pty->Output());
    std::string s;
    for (int y = 0; y < rows; ++y) s += vt.RowText(y) + "\n";
    return s;
  }
  bool WaitForScreen(std::string_view text, int rows = 25) {
    return pty->WaitFor([&](std::string_view) { return ScreenHas(text, rows); }, 10s);
  }
};

TEST(TerminalApp, AWholeApplicationTypedInAPty) {
  AppRun run(40);
  ASSERT_TRUE(run.WaitForScreen("Reviewer", 40));
  run.pty->Type("3");
  std::this_thread::sleep_for(1s);  // the menu slides out and the form in
  const std::string longAnswer =
      "Runs the Nodeworks BBS, 3 nodes, area (555), affils Quorvelin and Nullspace!";
  run.pty->Type(std::string("Null Pointer") + kEnter + "Ilo Tann" + kEnter + "-5" + kEnter +
                kEnter + kEnter + kEnter + "2400 baud" + kEnter + "Amiga 500" + kEnter + "None" +
                kEnter + "Lumetra" + kEnter + "Pascal, asm" + kEnter + "6" + kEnter +
                "Trainers, a tracker" + kEnter + "Intros" + kEnter + longAnswer + kF10);
  std::this_thread::sleep_for(500ms);
  run.pty->Type(std::string("Abc") + kEnter);
  // Keys typed while the file is saved are cleared away before the closing box asks.
  ASSERT_TRUE(run.WaitForScreen("We will contact you", 40)) << run.Dump(40);
  std::this_thread::sleep_for(300ms);
  run.pty->Type("x");
  ASSERT_EQ(run.pty->WaitExit(30s), 0) << run.Dump(40);

  EXPECT_EQ(run.dir.Files(), std::vector<std::string>{"ABC-CODE.APP"});
  EXPECT_EQ(ReadFile(run.dir.path / "ABC-CODE.APP"),
            ReadFile(fs::path(GOLDEN_DIR) / "ABC-CODE.APP"));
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

TEST(TerminalApp, SignalsInTheMiddleOfAFormLeaveNoFileAndTheTerminalRestored) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    AppRun run;
    ASSERT_TRUE(run.WaitForScreen("Reviewer"));
    run.pty->Type("1");
    std::this_thread::sleep_for(800ms);
    run.pty->Type(std::string("Vex Nightjar") + kEnter + "Mara");
    std::this_thread::sleep_for(200ms);
    run.pty->Signal(signal);
    EXPECT_EQ(run.pty->WaitExit(10s), 128 + signal);
    EXPECT_TRUE(run.dir.Files().empty());
    EXPECT_TRUE(tools::ptyharness::SameSettings(run.pty->Settings(), run.pty->InitialSettings()));
    const std::string& out = run.pty->Output();
    EXPECT_GT(out.rfind("\x1b[?1049l"), out.rfind("\x1b[?1049h"));
  }
}

}  // namespace
