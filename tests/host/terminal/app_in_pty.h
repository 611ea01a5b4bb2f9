#pragma once
// The quorvelin executable started in a pseudo-terminal as a user would start it, in a fresh
// empty current directory, and the screen it shows read back through a terminal emulator.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/temp_directory.h"
#include "tools/ptyharness/pty_session.h"

namespace terminal_test {

struct AppSetup {
  int columns = 80, rows = 25;
  // The terminal's environment; none of the tests' own colour, charset or configuration
  // variables reach the program.
  std::vector<std::pair<std::string, std::string>> environment = {{"TERM", "xterm-256color"}};
  std::vector<std::string> arguments{};  // after --no-sound
  bool cp437 = false;                    // the terminal reads bytes 80h-FFh as CP437
  bool jobControl = false;               // run from a shell with job control (see UnderJobControl)
};

struct AppRun {
  explicit AppRun(int rows = 25) : AppRun(AppSetup{.rows = rows}) {}
  explicit AppRun(const AppSetup& setup);

  // The alternate screen as a terminal of this size shows it now.
  bool ScreenHas(std::string_view text, int rows = 25) const;
  std::string Dump(int rows = 25) const;
  bool WaitForScreen(std::string_view text, int rows = 25);
  // Waits until the screen shows `text` with the cursor visible on the row `cursorRow`: a field
  // that waits for typing.
  bool WaitForField(std::string_view text, int cursorRow, int rows = 25);
  // The closing box empties the keyboard before it waits: a key is typed until the program ends.
  std::optional<int> TypeUntilExit(std::string_view key);

  test_support::TempDirectory dir{"pty"};
  std::unique_ptr<tools::ptyharness::PtySession> pty;
  int columns = 80;
  bool cp437 = false;
};

}  // namespace terminal_test
