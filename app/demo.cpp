/*
 * Runs the program with default settings and returns its exit code.
 */
#include "app/demo.h"

#include "app/quorvelin.h"

namespace app {

int RunDemonstration(pc::Machine& machine) { return RunQuorvelin(machine, Settings{}).exitCode; }

}  // namespace app
