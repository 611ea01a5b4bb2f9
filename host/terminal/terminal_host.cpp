#include "host/terminal/terminal_host.h"

#include <memory>

#include "host/terminal/terminal_session.h"

namespace host::terminal {

int RunInTerminal(const TerminalOptions& options, const std::function<int(pc::Machine&)>& program,
                  pc::MachineOptions machineOptions) {
  TerminalSession session(options);
  session.Start();
  session.ObserveConsole(machineOptions.hooks.console);
  // The machine holds the PC's whole megabyte: on the heap, not the stack.
  auto machine = std::make_unique<pc::Machine>(session, std::move(machineOptions));
  session.Attach(*machine);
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
