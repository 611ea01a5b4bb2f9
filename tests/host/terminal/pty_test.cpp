// The front end as a user meets it: the demo program run in a pseudo-terminal, typed at,
// resized, suspended, signalled and crashed. Every way out must leave the terminal's settings as
// they were and the alternate screen, mouse reporting and cursor modes switched back.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/host/terminal/vterm_screen.h"
#include "tools/ptyharness/pty_session.h"

namespace {

using namespace std::chrono_literals;
using tools::ptyharness::PtyOptions;
using tools::ptyharness::PtySession;

// The demo with the mouse on, so that every way out must switch mouse reporting off again.
std::vector<std::string> DemoCommand(std::vector<std::string> arguments = {"--mouse"}) {
  std::vector<std::string> command = {TERMINAL_DEMO};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

PtySession StartCommand(const std::vector<std::string>& command, PtyOptions options = {}) {
  options.setEnvironment.push_back({"TERM", "xterm-256color"});
  options.unsetEnvironment.push_back("COLORTERM");
  options.unsetEnvironment.push_back("NO_COLOR");
  return PtySession(command, options);
}

PtySession StartDemo(std::vector<std::string> arguments = {"--mouse"}, PtyOptions options = {}) {
  return StartCommand(DemoCommand(std::move(arguments)), options);
}

// The screen as a terminal shows it after all the output so far.
bool ScreenShows(const PtySession& pty, int column, int row, std::string_view text) {
  terminal_test::VtermScreen vt(80, 25);
  vt.Feed(pty.Output());
  return vt.Text(column, row, static_cast<int>(text.size())) == text;
}

bool WaitForScreen(PtySession& pty, int column, int row, std::string_view text) {
  return pty.WaitFor([&](std::string_view) { return ScreenShows(pty, column, row, text); }, 5s);
}

// Past the console key into the screen phase, with its first frame drawn.
void ReachScreen(PtySession& pty) {
  ASSERT_TRUE(pty.WaitForText("Press a key... ", 5s));
  pty.Type("\r");
  ASSERT_TRUE(pty.WaitForText("Quorvelin terminal", 5s));
}

// What must follow the last frame: the modes switched off and the alternate screen left.
void ExpectRestored(const PtySession& pty) {
  const std::string& out = pty.Output();
  const size_t left = out.rfind("\x1b[?1049l");
  ASSERT_NE(left, std::string::npos);
  EXPECT_GT(left, out.rfind("\x1b[?1049h"));
  if (const size_t mouseOn = out.rfind("\x1b[?1003h"); mouseOn != std::string::npos) {
    const size_t mouseOff = out.rfind("\x1b[?1003l");
    ASSERT_NE(mouseOff, std::string::npos);
    EXPECT_GT(mouseOff, mouseOn);
  }
  EXPECT_GT(out.rfind("\x1b[?25h"), out.rfind("\x1b[?25l"));
  EXPECT_GT(out.rfind("\x1b[?7h"), out.rfind("\x1b[?7l"));
  EXPECT_TRUE(tools::ptyharness::SameSettings(pty.Settings(), pty.InitialSettings()));
}

TEST(TerminalPty, OrderlyExitLeavesTheFinalPictureOnTheNormalScreen) {
  PtySession pty = StartDemo();
  ReachScreen(pty);
  pty.Type("\x1b");
  EXPECT_EQ(pty.WaitExit(5s), 0);
  ExpectRestored(pty);
  terminal_test::VtermScreen vt(80, 25);
  vt.Feed(pty.Output());
  EXPECT_FALSE(vt.AltScreen());
  EXPECT_EQ(vt.RowText(2), "Press a key...");
  EXPECT_EQ(vt.RowText(3), "Goodbye from the demo");
  EXPECT_EQ(vt.RowText(5), "Third row");
  EXPECT_EQ(vt.CursorRow(), 7);
}

TEST(TerminalPty, TerminatingSignalsExitWith128PlusTheSignalAndRestore) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    PtySession pty = StartDemo();
    ReachScreen(pty);
    pty.Signal(signal);
    EXPECT_EQ(pty.WaitExit(5s), 128 + signal);
    ExpectRestored(pty);
    // Nothing of the program's screen is printed into the normal screen after a signal.
    EXPECT_EQ(pty.Output().find("Goodbye"), std::string::npos);
  }
}

TEST(TerminalPty, SignalDuringTheConsolePhaseRestoresTheSettings) {
  PtySession pty = StartDemo();
  ASSERT_TRUE(pty.WaitForText("Press a key... ", 5s));
  pty.Signal(SIGTERM);
  EXPECT_EQ(pty.WaitExit(5s), 128 + SIGTERM);
  EXPECT_TRUE(tools::ptyharness::SameSettings(pty.Settings(), pty.InitialSettings()));
  EXPECT_EQ(pty.Output().find("\x1b[?1049"), std::string::npos);
}

TEST(TerminalPty, ClosingTheTerminalEndsTheRun) {
  PtySession pty = StartDemo();
  ReachScreen(pty);
  pty.HangUp();
  EXPECT_EQ(pty.WaitExit(5s), 128 + SIGHUP);
}

TEST(TerminalPty, CrashRestoresTheTerminalAndDiesOfTheSignal) {
  PtySession pty = StartDemo();
  ReachScreen(pty);
  pty.Type("c");
  EXPECT_EQ(pty.WaitExit(5s), 128 + SIGSEGV);
  ExpectRestored(pty);
}

TEST(TerminalPty, FatalErrorRestoresTheTerminalBeforeTheReport) {
  PtySession pty = StartDemo();
  ReachScreen(pty);
  pty.Type("x");
  EXPECT_EQ(pty.WaitExit(5s), 3);
  ExpectRestored(pty);
  const std::string& out = pty.Output();
  EXPECT_GT(out.find("terminal_demo: demo failure"), out.rfind("\x1b[?1049l"));
}

TEST(TerminalPty, CtrlCAndCtrlSAreKeys) {
  PtySession pty = StartDemo();
  ReachScreen(pty);
  pty.Type("\x03");
  EXPECT_TRUE(WaitForScreen(pty, 14, 5, "2E03  keys 1"));
  pty.Type("\x13");
  EXPECT_TRUE(WaitForScreen(pty, 14, 5, "1F13  keys 2"));
  pty.Type("\x1b");
  EXPECT_EQ(pty.WaitExit(5s), 0);
}

TEST(TerminalPty, ResizeRedrawsCentred) {
  PtySession pty = StartDemo();
  ReachScreen(pty);
  terminal_test::VtermScreen vt(80, 25);
  vt.Feed(pty.Output());
  const size_t mark = pty.Output().size();
  pty.Resize(100, 31);
  ASSERT_TRUE(pty.WaitForText("Quorvelin terminal", 5s, mark));
  pty.Pump(100ms);
  vt.Resize(100, 31);
  vt.Feed(std::string_view(pty.Output()).substr(mark));
  EXPECT_EQ(vt.Text(10 + 30, 5, 20), " Quorvelin terminal ");
  EXPECT_EQ(vt.RowText(0), "");  // the margin above the screen
  EXPECT_EQ(vt.At(9, 5).character, U' ');
  EXPECT_EQ(vt.At(10, 5).character, U'\u2592');
  pty.Type("\x1b");
  EXPECT_EQ(pty.WaitExit(5s), 0);
}

TEST(TerminalPty, TooSmallAsksToEnlargeAndCarriesOnWhenLargeEnough) {
  PtyOptions options;
  options.columns = 70;
  options.rows = 20;
  PtySession pty = StartDemo({}, options);
  ASSERT_TRUE(pty.WaitForText("Press a key... ", 5s));
  pty.Type("\r");
  ASSERT_TRUE(pty.WaitForText("at least 80 x 24", 5s));
  EXPECT_EQ(pty.Output().find("Quorvelin terminal"), std::string::npos);
  // A key typed while the request shows is not seen by the program: it would act unseen.
  pty.Type("k");
  pty.Resize(80, 25);
  ASSERT_TRUE(pty.WaitForText("Quorvelin terminal", 5s));
  pty.Type("m");
  EXPECT_TRUE(WaitForScreen(pty, 14, 5, "326D  keys 1"));
  pty.Type("\x1b");
  EXPECT_EQ(pty.WaitExit(5s), 0);
  ExpectRestored(pty);
}

TEST(TerminalPty, SuspendGivesTheTerminalBackAndResumeRedraws) {
  // Ctrl-Z typed, and SIGTSTP sent from outside (kill -TSTP), under a shell with job control:
  // the job stops with the terminal as the shell had it, and fg redraws everything.
  for (const bool typed : {true, false}) {
    SCOPED_TRACE(typed ? "Ctrl-Z" : "SIGTSTP");
    PtySession pty = StartCommand(tools::ptyharness::UnderJobControl(DemoCommand()));
    ReachScreen(pty);
    const size_t mark = pty.Output().size();
    if (typed) {
      pty.Type("\x1a");
    } else {
      pty.SignalForeground(SIGTSTP);
    }
    ASSERT_TRUE(pty.WaitForText("[job stopped]", 5s, mark)) << pty.Output().substr(mark);
    const std::string stopOutput = pty.Output().substr(mark);
    EXPECT_NE(stopOutput.find("\x1b[?1049l"), std::string::npos);
    EXPECT_LT(stopOutput.find("\x1b[?1049l"), stopOutput.find("[job stopped]"));
    EXPECT_TRUE(tools::ptyharness::SameSettings(pty.Settings(), pty.InitialSettings()));
    const size_t stopped = pty.Output().size();
    pty.Type("\r");  // the shell's prompt: fg
    ASSERT_TRUE(pty.WaitForText("\x1b[?1049h", 5s, stopped));
    ASSERT_TRUE(pty.WaitForText("Quorvelin terminal", 5s, stopped));
    EXPECT_FALSE(tools::ptyharness::SameSettings(pty.Settings(), pty.InitialSettings()));
    pty.Type("\x1b");
    ASSERT_TRUE(pty.WaitForText("[job ended 0]", 5s, stopped));
    EXPECT_EQ(pty.WaitExit(5s), 0);
    ExpectRestored(pty);
  }
}

TEST(TerminalPty, Cp437CharsetSendsRawBytes) {
  PtySession pty = StartDemo({"--charset", "cp437"});
  ReachScreen(pty);
  const std::string& out = pty.Output();
  EXPECT_NE(out.find('\xB1'), std::string::npos);          // the border's shade, raw
  EXPECT_EQ(out.find("\xe2\x96\x92"), std::string::npos);  // not as UTF-8
  EXPECT_EQ(out.find("\x1b[?1003h"), std::string::npos);   // no mouse reporting
  pty.Type("\x1b");
  EXPECT_EQ(pty.WaitExit(5s), 0);
}

}  // namespace
