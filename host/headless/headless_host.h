#pragma once
// The headless front end: runs the program on the virtual clock with scripted input and prints
// screen dumps. Used by tests and for scripted runs (`quorvelin --headless --keys ...`).

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "host/headless/script.h"
#include "pc/machine.h"
#include "pc/picture.h"

namespace host::headless {

struct HeadlessOptions {
  std::vector<ScriptItem> script;
  uint32_t keyIntervalMs = 40;  // virtual time between two scripted items
  // A <Dump> waits for the program to wait for input, but at most this long.
  uint32_t dumpSettleMs = 2000;
  std::ostream* dumpOut = nullptr;  // where dumps go; none: dumps are only collected
  bool dumpAtExit = false;          // one more dump when the program ends
};

struct HeadlessResult {
  int exitCode = 0;
  std::vector<std::string> dumps;  // every dump, as printed
  bool scriptExhausted = false;    // the run ended because the program waited past the script
};

// `program` runs on a fresh machine; a program still waiting for input when the script is over is
// ended with pc::Shutdown (exit code 0), as a user who closes the session.
HeadlessResult RunHeadless(const HeadlessOptions& options,
                           const std::function<int(pc::Machine&)>& program,
                           pc::MachineOptions machineOptions = {});

// The visible screen as UTF-8 text, 25 lines with trailing blanks removed; with `attributes`,
// 25 more lines of two hex digits per cell.
std::string DumpText(const pc::Picture& picture, bool attributes = false);

}  // namespace host::headless
