/*
 * Runs the program in a pseudo-terminal and judges its screen by replaying the whole output so far
 * into a new VtermScreen for every check. No emulator state is carried over, so checks don't
 * disturb one another. The replay must use the terminal's real size: callers pass the rows, and
 * after a resize they also update `columns`.
 */
#include "tests/host/terminal/app_in_pty.h"

#include "tests/host/terminal/vterm_screen.h"

namespace terminal_test {

using namespace std::chrono_literals;
using tools::ptyharness::PtyOptions;
using tools::ptyharness::PtySession;

AppRun::AppRun(const AppSetup& setup) : columns(setup.columns), cp437(setup.cp437) {
  PtyOptions options;
  options.columns = setup.columns;
  options.rows = setup.rows;
  options.directory = dir.Path().string();
  // With an empty environment in the setup, TERM stays unset, which one of the tests relies on.
  options.unsetEnvironment = {"TERM", "COLORTERM", "NO_COLOR", "QUORVELIN_CONFIG",
                              "XDG_CONFIG_HOME"};
  options.setEnvironment = setup.environment;
  // No sound: the run must not depend on an audio device being there.
  std::vector<std::string> command = {QUORVELIN, "--no-sound"};
  command.insert(command.end(), setup.arguments.begin(), setup.arguments.end());
  // Wrapped last, so that the shell receives the program with all its arguments.
  if (setup.jobControl) command = tools::ptyharness::UnderJobControl(command);
  pty = std::make_unique<PtySession>(command, options);
}

bool AppRun::ScreenHas(std::string_view text, int rows) const {
  VtermScreen vt(columns, rows);
  vt.Feed(pty->Output(), cp437);
  for (int y = 0; y < rows; ++y) {
    if (vt.RowText(y).find(text) != std::string::npos) return true;
  }
  return false;
}

std::string AppRun::Dump(int rows) const {
  VtermScreen vt(columns, rows);
  vt.Feed(pty->Output(), cp437);
  std::string s;
  for (int y = 0; y < rows; ++y) s += vt.RowText(y) + "\n";
  return s;
}

bool AppRun::WaitForScreen(std::string_view text, int rows) {
  return pty->WaitFor([&](std::string_view) { return ScreenHas(text, rows); }, 10s);
}

bool AppRun::WaitForField(std::string_view text, int cursorRow, int rows) {
  return pty->WaitFor(
      [&](std::string_view output) {
        // Cursor and text are read from the same replay, so both hold at one moment. Rows count
        // from 0.
        VtermScreen vt(columns, rows);
        vt.Feed(output, cp437);
        if (!vt.CursorVisible() || vt.CursorRow() != cursorRow) return false;
        for (int y = 0; y < rows; ++y) {
          if (vt.RowText(y).find(text) != std::string::npos) return true;
        }
        return false;
      },
      10s);
}

std::optional<int> AppRun::TypeUntilExit(std::string_view key) {
  // At 200 ms a try this gives up after about 20 seconds; nullopt keeps that apart from exit code
  // 0.
  for (int attempt = 0; attempt < 100; ++attempt) {
    pty->Type(key);
    if (auto code = pty->WaitExit(200ms)) return code;
  }
  return std::nullopt;
}

}  // namespace terminal_test
