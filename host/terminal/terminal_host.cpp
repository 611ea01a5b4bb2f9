#include "host/terminal/terminal_host.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "host/terminal/terminal_capability.h"
#include "host/terminal/terminal_session.h"

namespace host::terminal {

int RunInTerminal(const TerminalOptions& options, const std::function<int(pc::Machine&)>& program,
                  pc::MachineOptions machineOptions) {
  // A BBS caller's terminal is ANSI-BBS by definition, whatever TERM says here.
  if (!options.ansiBbs) {
    const char* variable = std::getenv("TERM");
    const std::string term = options.term.value_or(variable ? variable : "");
    if (const auto why = UnusableTerminal(term, TerminfoDirectories())) {
      const std::string line = "quorvelin: " + *why + "\n";
      (void)!write(STDERR_FILENO, line.data(), line.size());
      return kUnusableTerminalExitCode;
    }
  }
  TerminalSession session(options);
  pacing::PacedClock clock(session);
  session.Start();
  session.ObserveConsole(machineOptions.hooks.console);
  // The machine holds the PC's whole megabyte: on the heap, not the stack.
  auto machine = std::make_unique<pc::Machine>(clock, std::move(machineOptions));
  session.Attach(*machine);
  clock.Attach(*machine);
  int exitCode = 0;
  try {
    exitCode = program(*machine);
  } catch (const pc::Shutdown& shutdown) {
    session.Finish(false);
    return shutdown.ExitCode();
  } catch (...) {
    session.Finish(false);
    throw;
  }
  // A run ended from outside (signal, hang-up) leaves nothing behind, even when the program
  // caught the Shutdown and returned its code.
  session.Finish(options.printFinalScreen && !session.ShutDown());
  return exitCode;
}

}  // namespace host::terminal
