// A paste into the real binary in a pseudo-terminal, run from a shell with job control: the
// front end asks for bracketed paste, so the pasted Ctrl-Z never suspends the program (which
// would hand the rest of the paste to the shell, to run as commands) and the pasted lines become
// answers. Both answers land in the file; the shell never gets the terminal back until the end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/terminal/app_in_pty.h"
#include "tools/ptyharness/pty_session.h"

namespace {

using terminal_test::AppRun;
using terminal_test::AppSetup;

TEST(TerminalPaste, APasteIsTextNeverCommands) {
  AppSetup setup;
  setup.jobControl = true;
  AppRun run(setup);
  ASSERT_TRUE(run.WaitForScreen("1. Reviewer"));
  run.pty->Type("1");
  ASSERT_TRUE(run.WaitForField("F10 When Done", 1)) << run.Dump();
  ASSERT_NE(run.pty->Output().find("\x1b[?2004h"), std::string::npos) << "bracketed paste on";
  // What the terminal sends for a paste of "Vex", Ctrl-Z, and a shell command on a line of its
  // own, with an escape sequence (F10) in it too.
  run.pty->Type("\x1b[200~Vex\x1a\recho PASTE-REACHED-\x1b[21~THE-SHELL\r\x1b[201~");
  ASSERT_TRUE(run.WaitForScreen("echo PASTE-REACHED-THE-SHELL")) << run.Dump();
  EXPECT_TRUE(run.ScreenHas("Handle / Alias: Vex")) << run.Dump();
  // Typed keys act again after the paste.
  run.pty->Type("\x1b[21~");
  ASSERT_TRUE(run.WaitForScreen("Letter Abbreviation")) << run.Dump();
  run.pty->Type("ab\r");
  ASSERT_TRUE(run.WaitForScreen("We will contact you")) << run.Dump();
  ASSERT_EQ(run.TypeUntilExit("x"), 0);
  const std::string& out = run.pty->Output();
  EXPECT_EQ(out.find("[job stopped]"), std::string::npos) << "the program was never suspended";
  EXPECT_NE(out.find("[job ended 0]"), std::string::npos);
  // Off again before the shell has the terminal back.
  EXPECT_GT(out.rfind("\x1b[?2004l"), out.rfind("\x1b[?2004h"));
  ASSERT_EQ(run.dir.Files(), std::vector<std::string>{"AB-REV.APP"});
  const std::string file = test_support::ReadFile(run.dir / "AB-REV.APP").value_or("");
  EXPECT_NE(file.find("\"Vex\"\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("\"echo PASTE-REACHED-THE-SHELL\"\r\n"), std::string::npos) << file;
  EXPECT_TRUE(tools::ptyharness::SameSettings(run.pty->Settings(), run.pty->InitialSettings()));
}

}  // namespace
